#include "Dialogs/Prompts/MyMsgDlg.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Prompts/KeysBack.h"
#include "Dialogs/Prompts/WindowStacking.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

CMyMsgDlg::CMyMsgDlg(std::shared_ptr<CMessageWindow> pHandle, QWidget* pOwner)
    : CTemplateDlg(MyMsgDlgTemplate(), pOwner),
      m_pHandle(pHandle ? std::move(pHandle) : std::make_shared<CMessageWindow>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // The window has no caption of its own; an empty one would show the
    // program's file name in the frame ("brexovant"), so the frame shows the
    // program's name as its boxes do.
    setWindowTitle(QStringLiteral("Brexovant"));
}

CMyMsgDlg::~CMyMsgDlg()
{
    // However the window goes, its caller learns that it is gone.
    m_pHandle->MarkClosed();
}

bool CMyMsgDlg::OnInitDialog()
{
    TRACE_ENTER();
    m_bClosed = false;
    ShowText(m_strText);
    SetButtonFace(IDOK, CLR_MYMSG_OK_FACE);
    // The same place for every message window; the size stays.
    move(MYMSG_DLG_LEFT, MYMSG_DLG_TOP);
    return false;
}

void CMyMsgDlg::Create()
{
    TRACE_ENTER();
    InitOnce();
    // It waits for the director's answer: the keys come back to it, and go
    // back from it as it closes.
    MarkStandingBox(this);
    new CKeysBack(this, CKeysBack::eStandingBox);
    CKeysBack::ShowStandingBox(this);
    // The owner may close the window from any thread; the closing itself is
    // done on the GUI thread, and only while the window still exists.
    QPointer<CMyMsgDlg> pGuard(this);
    m_pHandle->SetCloser([pGuard]() {
        QCoreApplication* pApp = QCoreApplication::instance();
        if (!pApp) return;
        QMetaObject::invokeMethod(pApp, [pGuard]() {
            if (pGuard) pGuard->reject();
        });
    });
    // So is a new text its owner puts in it.
    m_pHandle->SetTextShower([pGuard](const std::string& strText) {
        QCoreApplication* pApp = QCoreApplication::instance();
        if (!pApp) return;
        QMetaObject::invokeMethod(pApp, [pGuard, strText]() {
            if (!pGuard || pGuard->m_strText == strText) return;
            pGuard->m_strText = strText;
            pGuard->ShowText(strText);
        });
    });
}

void CMyMsgDlg::ShowText(const std::string& strText)
{
    SetDlgItemText(IDC_MYMSG_TEXT, strText);
    auto* pText = Controls().ItemAs<QLabel>(IDC_MYMSG_TEXT);
    QWidget* pOk = GetDlgItem(IDOK);
    if (!pText || !pOk) return;
    const int nNeeded = pText->heightForWidth(pText->width());
    const int nMore = nNeeded - pText->height();
    if (nMore <= 0) return;
    // The lines below the template's room: the text, the button and the
    // window grow by them.
    pText->resize(pText->width(), nNeeded);
    pOk->move(pOk->x(), pOk->y() + nMore);
    setFixedSize(width(), height() + nMore);
}

void CMyMsgDlg::done(int nResult)
{
    TRACE_ENTER();
    // OK, Escape and the close box all dismiss the message.
    m_bClosed = true;
    m_pHandle->MarkClosed();
    CTemplateDlg::done(nResult);
}
