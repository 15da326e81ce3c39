// The start-light window: three lights drawn over the main window's event
// title while the start sequence runs, and the start sequence the main
// window installs for the engine. Enter, Escape and the close box do
// nothing: a start cannot be cut short.
#pragma once

#include "CoreCode/RaceControl/StartSequence.h"
#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Logic/RaceDay/StartDlgLogic.h"

#include <QTimer>

class CStartDlg : public CTemplateDlg, public IStartDlgView
{
    Q_OBJECT
public:
    // pAnchor: the control the window covers.
    CStartDlg(CStartDlgLogic& logic, QWidget* pAnchor, QWidget* pParent);
    // Runs the window modally; its result.
    int Run();

    // ---- IStartDlgView
    void SetStepTimer(int nMilliseconds) override;
    void Redraw() override { update(); }
    void EndDialog(int nResult) override { done(nResult); }
    void Wait(int nMilliseconds) override;

    void reject() override {}

protected:
    bool OnInitDialog() override;
    void paintEvent(QPaintEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    CStartDlgLogic& m_logic;
    QWidget* m_pAnchor;
    QTimer m_stepTimer;
};

// The start with lights, shown only while the main window is visible.
class CQtStartSequence : public IStartSequence
{
public:
    // pMainWindow shows control nAnchorId, which the lights cover.
    CQtStartSequence(QWidget* pMainWindow, QWidget* pAnchor) : m_pMainWindow(pMainWindow), m_pAnchor(pAnchor) {}
    bool CanShowLights() override;
    void StartDialogGo(bool bResume) override;

private:
    QWidget* m_pMainWindow;
    QWidget* m_pAnchor;
};
