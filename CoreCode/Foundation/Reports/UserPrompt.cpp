/*
 * Answers every prompt on standard error without waiting for anyone. Each CStdErrPrompt member
 * prints "[caption] text" through Print, which g_stderrLock serializes so lines from different
 * threads never interleave. Each then returns what a user would give by pressing nothing: the
 * default button for boxes, the starting text for prompts, and an already closed window. The Bx
 * short forms forward to whichever service UserPrompt() returns.
 */
#include "CoreCode/Foundation/Reports/UserPrompt.h"

#include "CoreCode/Foundation/Program/AppContext.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {
std::mutex g_stderrLock;

void Print(const std::string& strCaption, const std::string& strText)
{
    std::lock_guard<std::mutex> lock(g_stderrLock);
    std::fprintf(stderr, "[%s] %s\n", strCaption.c_str(), strText.c_str());
    std::fflush(stderr);
}
}  // namespace

int DefaultAnswer(unsigned nFlags)
{
    // For MB_YESNOCANCEL | MB_DEFBUTTON3 (0x203), nDefault is 2 and the answer is IDCANCEL. For
    // two-button boxes, any nonzero default picks the second button.
    unsigned nDefault = (nFlags & MB_DEFMASK) >> 8;  // 0, 1 or 2
    switch (nFlags & MB_TYPEMASK) {
    case MB_OKCANCEL: return nDefault == 0 ? IDOK : IDCANCEL;
    case MB_YESNO: return nDefault == 0 ? IDYES : IDNO;
    case MB_YESNOCANCEL: return nDefault == 0 ? IDYES : (nDefault == 1 ? IDNO : IDCANCEL);
    case MB_RETRYCANCEL: return nDefault == 0 ? IDRETRY : IDCANCEL;
    // MB_OK and any unlisted type answer IDOK. MB_CLOSEKEEPS is not looked at, so IDCLOSE never
    // comes from here.
    default: return IDOK;
    }
}

int CStdErrPrompt::MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags)
{
    Print(strCaption, strText);
    return DefaultAnswer(nFlags);
}

void CStdErrPrompt::NonModalMessage(const std::string& strText, const std::string& strCaption)
{
    Print(strCaption, strText);
}

void CStdErrPrompt::FatalMessage(const std::string& strText)
{
    Print("Brexovant", strText);
}

std::shared_ptr<CMessageWindow> CStdErrPrompt::ShowMessageWindow(const std::string& strText)
{
    Print("Brexovant", strText);
    auto pWindow = std::make_shared<CMessageWindow>();
    // Closed before it is returned, so a caller waiting for the window to go away does not wait.
    pWindow->MarkClosed();
    return pWindow;
}

std::optional<std::string> CStdErrPrompt::PromptText(const std::string& strTitle, const std::string& strPrompt,
                                                     const std::string& strDefault)
{
    Print(strTitle, strPrompt + " -> " + strDefault);
    // Always the default and never empty, as if OK was pressed.
    return strDefault;
}

std::optional<std::string> CStdErrPrompt::PromptHighScoreName(const std::string& strLaneText,
                                                              const std::string& strName)
{
    Print(AppContext().GetText(749), strLaneText + " -> " + strName);
    return strName;
}

std::optional<std::string> CStdErrPrompt::PromptErrorDescription(const std::string& strPrompt)
{
    Print(RTE_DLG_CAPTION, strPrompt);
    // An empty string rather than nothing, as if OK was pressed with no description typed.
    return std::string();
}

int BxMessageBox(const std::string& strText, unsigned nFlags, const std::string& strCaption)
{
    return UserPrompt().MessageBox(strText, strCaption, nFlags);
}

void BxNonModalMessage(const std::string& strText, const std::string& strCaption)
{
    UserPrompt().NonModalMessage(strText, strCaption);
}

void BxNonModalMessageUntilClosed(const std::string& strText, std::function<void()> onClosed,
                                  const std::string& strCaption)
{
    // With the base NonModalMessageUntilClosed, onClosed runs before this call returns.
    UserPrompt().NonModalMessageUntilClosed(strText, strCaption, std::move(onClosed));
}
