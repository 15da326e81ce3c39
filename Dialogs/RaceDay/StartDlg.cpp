#include "Dialogs/RaceDay/StartDlg.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/QtWaitPump.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"
#include "Dialogs/Prompts/KeysBack.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {
QColor ToQColor(COLORREF clr)
{
    return QColor(GetRValue(clr), GetGValue(clr), GetBValue(clr));
}
}  // namespace

CStartDlg::CStartDlg(CStartDlgLogic& logic, QWidget* pAnchor, QWidget* pParent)
    : CTemplateDlg(StartDlgTemplate(), pParent), m_logic(logic), m_pAnchor(pAnchor)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Without a caption of its own the frame would show the program's file
    // name ("brexovant"): the window manager names it as the boxes.
    setWindowTitle(QStringLiteral("Brexovant"));
    setModal(true);
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, [this] { m_logic.OnTimer(*this); });
}

int CStartDlg::Run()
{
    TRACE_ENTER();
    InitOnce();
    return exec();
}

bool CStartDlg::OnInitDialog()
{
    // Over the event title (one step lower by 2 pixels with jump-start detection).
    if (m_pAnchor) {
        QRect rc(m_pAnchor->mapToGlobal(QPoint(0, 0)), m_pAnchor->size());
        if (m_logic.IsJumpStartDetection()) rc.translate(0, 2);
        setMinimumSize(1, 1);
        setFixedSize(rc.size());
        move(rc.topLeft());
    }
    m_logic.OnInitDialog(*this);
    return false;
}

void CStartDlg::SetStepTimer(int nMilliseconds)
{
    m_stepTimer.start(nMilliseconds);
}

void CStartDlg::Wait(int nMilliseconds)
{
    CQtWaitPump().Pump(nMilliseconds);
}

void CStartDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(CStartDlgLogic::CLR_LIGHT_OFF));
    const structStartLightGeometry g = CStartDlgLogic::Geometry(width(), height());
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < CStartDlgLogic::START_LIGHTS; ++i) {
        painter.setPen(QPen(Qt::black, g.nPenWidth));
        painter.setBrush(ToQColor(m_logic.GetLightColour(i)));
        const double x = g.LightX(i);
        painter.drawEllipse(QRectF(QPointF(x + g.nMargin, g.nMargin), QPointF(x + g.dDiameter, g.dDiameter)));
    }
}

void CStartDlg::keyPressEvent(QKeyEvent* pEvent)
{
    // Enter and Escape do nothing.
    pEvent->accept();
}

void CStartDlg::closeEvent(QCloseEvent* pEvent)
{
    pEvent->ignore();
}

bool CQtStartSequence::CanShowLights()
{
    return m_pMainWindow && m_pMainWindow->isVisible();
}

void CQtStartSequence::StartDialogGo(bool bResume)
{
    TRACE_ENTER();
    CStartDlgLogic logic;
    logic.StartDialogGo(bResume, [this](CStartDlgLogic& l) {
        CStartDlg dlg(l, m_pAnchor, m_pMainWindow);
        // The lights ask nothing of the keyboard: they never take the keys
        // from another program, and give back those they took.
        new CKeysBack(&dlg, CKeysBack::eAsksNoAnswer);
        return dlg.Run();
    });
}
