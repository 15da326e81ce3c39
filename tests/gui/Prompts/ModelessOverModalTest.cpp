// A window that does not block, opened while a modal dialog runs, takes the
// director's clicks while that dialog stays open: the phone-server window the
// race setup opens, a message box shown by the race or a background thread,
// and the program's message window. The clicks go through the window system,
// which holds back input from windows a modal dialog blocks.
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Link/PersonalCommunicationServerDlg.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"
#include "Dialogs/Prompts/MyMsgDlg.h"
#include "Dialogs/Prompts/QtUserPrompt.h"
#include "Dialogs/Setup/SetupDlg.h"
#include "EngineTestBed.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ModelessOverModalTests {

namespace {
// A left click on the button as the window system delivers it to its window.
void ClickThroughWindowSystem(QAbstractButton* pButton)
{
    QWidget* pWindow = pButton->window();
    QTest::mouseClick(pWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      pButton->mapTo(pWindow, pButton->rect().center()));
    QApplication::processEvents();
}

// The visible top-level window of type T other than the one given.
template <class T>
T* ShownWindow()
{
    for (QWidget* p : QApplication::topLevelWidgets())
        if (auto* pFound = qobject_cast<T*>(p); pFound && pFound->isVisible()) return pFound;
    return nullptr;
}

void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}
}  // namespace

TEST(ModelessOverModal, PhoneServerWindowFromTheRaceSetupTakesClicksWhileTheSetupIsOpen)
{
    CEngineTestBed bed(false);
    CScopedHook<CRaceFormatFactoryHook> baseFormat([](int) { return new CRaceManagerBase(); });
    bed.MakeEngine("[PgmSetup]\r\nCOM_A=(None)\r\n");
    bool bClosedByClick = false;
    {
        CSetupDlg setup(*g_pSettings);
        WhenModalShows<CSetupDlg>([&](CSetupDlg* pSetup) {
            pSetup->Controls().ItemAs<QAbstractButton>(IDC_RS_PHONESERVER)->click();
            Settle();
            CPersonalCommunicationServerDlg* pPhone = g_pEngine->m_pCommunicationServerDlg;
            if (pPhone) {
                ClickThroughWindowSystem(pPhone->Controls().ItemAs<QAbstractButton>(IDC_PCS_OK));
                Settle();
                bClosedByClick = g_pEngine->m_pCommunicationServerDlg == nullptr;
                if (!bClosedByClick) pPhone->close();
            }
            pSetup->Controls().ItemAs<QAbstractButton>(IDC_RS_CANCEL)->click();
        });
        setup.DoModal();
    }
    EXPECT_TRUE(bClosedByClick);
    Settle();
    bed.DestroyEngine();
}

TEST(ModelessOverModal, MessagesShownWhileAModalDialogRunsTakeClicks)
{
    CQtUserPrompt prompt;
    struct Case
    {
        const char* pszName;
        std::function<void()> fnShow;
        std::function<QWidget*()> fnFind;
    };
    std::shared_ptr<CMessageWindow> pHandle;
    const std::vector<Case> cases = {
        {"message box that does not block", [&] { prompt.NonModalMessage("Upload suspended", "Brexovant"); },
         [] { return static_cast<QWidget*>(ShownWindow<QMessageBox>()); }},
        {"message window", [&] { pHandle = prompt.ShowMessageWindow("End of round"); },
         [] { return static_cast<QWidget*>(ShownWindow<CMyMsgDlg>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        QDialog modal;
        modal.setModal(true);
        bool bClosedByClick = false;
        QTimer::singleShot(0, &modal, [&] {
            c.fnShow();
            Settle();
            QPointer<QWidget> pShown = c.fnFind();
            if (pShown) {
                QAbstractButton* pOk = nullptr;
                for (auto* pButton : pShown->findChildren<QAbstractButton*>())
                    if (pButton->isVisible()) pOk = pButton;
                if (pOk) ClickThroughWindowSystem(pOk);
                Settle();
                bClosedByClick = !pShown || !pShown->isVisible();
                if (pShown) pShown->close();
            }
            modal.reject();
        });
        modal.exec();
        EXPECT_TRUE(bClosedByClick);
        Settle();
    }
    EXPECT_TRUE(pHandle && pHandle->IsClosed());
}

}  // namespace ModelessOverModalTests
