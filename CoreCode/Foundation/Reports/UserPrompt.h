// The user-prompt service: messages and questions to the race director.
// Callable from any thread. The windowed program installs a Qt form that
// shows boxes on the GUI thread; a program without windows writes to
// standard error; tests install a recording fake with scripted answers.
#pragma once

#include "CoreCode/Foundation/Reports/MessageWindow.h"
#include "Platform/Processes/ProcessService.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Buttons, icons and default button: the values of the classic message box.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
    // Escape and the window's close button answer IDCLOSE, not the box's
    // Cancel (or No): for a box whose Cancel clears what is stored.
    MB_CLOSEKEEPS = 0x1000,
};

// Answers; IDCLOSE only from a box asked with MB_CLOSEKEEPS (no button was
// pressed: Escape or the window's close button).
enum : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7, IDCLOSE = 8 };

// The prompt and caption of the error-report description window.
inline constexpr const char* RTE_DLG_CAPTION = "RunTime Error - Dialog";
inline constexpr const char* RTE_DLG_PROMPT = "Please enter description...";

class IUserPrompt
{
public:
    virtual ~IUserPrompt() = default;
    // A modal box; returns the button pressed (IDOK ... IDNO).
    virtual int MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags) = 0;
    // A box that never blocks its caller.
    virtual void NonModalMessage(const std::string& strText, const std::string& strCaption) = 0;
    // The same box; onClosed runs (on any thread) once the box is gone, so a
    // caller can keep from stacking boxes. This form has no box that stays
    // open: it shows NonModalMessage and reports the box closed at once.
    virtual void NonModalMessageUntilClosed(const std::string& strText, const std::string& strCaption,
                                            std::function<void()> onClosed)
    {
        NonModalMessage(strText, strCaption);
        if (onClosed) onClosed();
    }
    // The fatal-error box: returns once the box is dismissed, or at once when
    // it cannot be shown (the caller then ends the process).
    virtual void FatalMessage(const std::string& strText) = 0;

    // The program's own message window: shown at once, never blocking, no
    // caption; the text holds up to five lines separated by "\n".
    virtual std::shared_ptr<CMessageWindow> ShowMessageWindow(const std::string& strText) = 0;
    // A one-line prompt with its title, its question and a default answer:
    // the answer after OK, nothing after Cancel.
    virtual std::optional<std::string> PromptText(const std::string& strTitle, const std::string& strPrompt,
                                                  const std::string& strDefault) = 0;
    // The high-score name prompt with the lane text ("Lane = 1 (Red)") and the
    // name it starts with: the name after OK, nothing when dismissed.
    virtual std::optional<std::string> PromptHighScoreName(const std::string& strLaneText,
                                                           const std::string& strName = std::string()) = 0;
    // The description of a problem before an error report is written: the
    // description after OK (empty when nothing was typed), nothing after Cancel.
    virtual std::optional<std::string> PromptErrorDescription(const std::string& strPrompt = RTE_DLG_PROMPT) = 0;
};

// Writes every box to standard error and answers with the default button;
// prompts answer as if OK was pressed on what their field starts with, and a
// message window is dismissed as soon as it is written.
class CStdErrPrompt : public IUserPrompt
{
public:
    int MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags) override;
    void NonModalMessage(const std::string& strText, const std::string& strCaption) override;
    void FatalMessage(const std::string& strText) override;
    std::shared_ptr<CMessageWindow> ShowMessageWindow(const std::string& strText) override;
    std::optional<std::string> PromptText(const std::string& strTitle, const std::string& strPrompt,
                                          const std::string& strDefault) override;
    std::optional<std::string> PromptHighScoreName(const std::string& strLaneText,
                                                   const std::string& strName = std::string()) override;
    std::optional<std::string> PromptErrorDescription(const std::string& strPrompt = RTE_DLG_PROMPT) override;
};

// The button a box answers with when nobody presses one.
int DefaultAnswer(unsigned nFlags);

// The process-wide service (never null: standard error until one is installed).
class CUserPromptSeam : public CProcessService<CUserPromptSeam, IUserPrompt, CStdErrPrompt>
{
public:
    static constexpr const char* kName = "UserPrompt";
};
inline IUserPrompt& UserPrompt() { return CUserPromptSeam::Get(); }

// Short forms used throughout.
int BxMessageBox(const std::string& strText, unsigned nFlags = MB_OK, const std::string& strCaption = "Brexovant");
void BxNonModalMessage(const std::string& strText, const std::string& strCaption = "Brexovant");
void BxNonModalMessageUntilClosed(const std::string& strText, std::function<void()> onClosed,
                                  const std::string& strCaption = "Brexovant");
