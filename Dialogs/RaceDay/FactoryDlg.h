// The service test bench ("Factory dialog"): relay test, sound test, voice
// test and the built-in self-test, each run to its end while the window
// takes no input. The race setup's Factory button opens it.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Common/TemplateDlgView.h"
#include "Dialogs/Logic/RaceDay/FactoryDlgLogic.h"

#include <functional>
#include <memory>

class CFactoryDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    // Null logic: the one over the program's relays, announcer and voice.
    explicit CFactoryDlg(QWidget* pParent = nullptr,
                         std::function<std::unique_ptr<CFactoryDlgLogic>(IDialogView&)> fnLogic = nullptr);
    ~CFactoryDlg() override;

    CFactoryDlgLogic& Logic() { return *m_pLogic; }
    IDialogView& View() { return m_view; }

protected:
    bool OnInitDialog() override;

private:
    CTemplateDlgView m_view{*this};
    std::unique_ptr<CFactoryDlgLogic> m_pLogic;
};
