// The service test bench behind its window: the language in use, a relay
// test that powers each lane in turn, every announcement and sound file
// played in order, a spoken test sentence and the built-in self-test. Each
// test runs to its end before the window responds again; the waits and the
// devices are members a test can replace.
#pragma once

#include "Dialogs/Logic/Common/DialogView.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <string>
#include <vector>

enum : int {
    IDD_FACTORY_DLG = 195,
    IDC_FACTORY_RELAY_TEST = 1106,
    IDC_FACTORY_UNIT_TEST = 1107,
    IDC_FACTORY_SOUNDS = 1226,
    IDC_FACTORY_VOICE = 1384,
    IDC_FACTORY_STATUS = 1349,
    IDC_FACTORY_LANGUAGE = 1350,
};

// The window's caption.
inline constexpr const char* FACTORY_DLG_CAPTION = "Factory dialog";

const structDlgTemplate& FactoryDlgTemplate();

class CFactoryDlgLogic
{
public:
    explicit CFactoryDlgLogic(IDialogView& view) : m_view(view) {}
    virtual ~CFactoryDlgLogic() = default;

    // The Language setting in the status line.
    void InitDialog();
    // All lanes off (the stored power state kept), then each lane on and
    // off in turn, 500 ms each.
    void OnBnClickedButtonRelayTest();
    // Every file of SoundFiles in order, each played to its end.
    void OnBnClickedButtonSounds();
    void OnBnClickedButtonvoice();
    void OnBnClickedButtonUnitTest();

    // The announcement files of the language folder, then the shared sounds.
    static const std::vector<std::string>& SoundFiles();

protected:
    // Makes sure the lap-timer link exists (the relays go through it).
    virtual void EnsureTimingLink();
    virtual void Wait(int nMilliseconds);
    virtual void WaitAnnouncerIdle();
    // Speaks the text with a voice of its own, to its end.
    virtual void Speak(const std::string& strText);

    IDialogView& m_view;
};
