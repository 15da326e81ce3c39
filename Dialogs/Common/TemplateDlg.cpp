/*
 * Builds a fixed-size dialog from a template's control table and connects the buttons with ids
 * IDOK and IDCANCEL to accept and reject. The text accessors pick their action by the control's
 * widget class. DoModal goes through InitOnce, so OnInitDialog runs at most once before exec.
 */
#include "Dialogs/Common/TemplateDlg.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/ColorButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

CTemplateDlg::CTemplateDlg(const structDlgTemplate& dlgTemplate, QWidget* pParent) : QDialog(pParent)
{
    TRACE_ENTER();
    m_controls.Build(this, dlgTemplate.arrControls);
    // The control table maps the template's size into pixels, and the rectangle starts at 0,0, so
    // its width and height are the fixed client size.
    QRect rc = m_controls.MapRect(0, 0, dlgTemplate.nWidth, dlgTemplate.nHeight);
    setFixedSize(rc.width(), rc.height());
    // qobject_cast gives null when the id is missing or is not a button; such a template simply
    // gets no connection.
    if (auto* pOk = qobject_cast<QAbstractButton*>(GetDlgItem(IDOK)))
        connect(pOk, &QAbstractButton::clicked, this, &QDialog::accept);
    if (auto* pCancel = qobject_cast<QAbstractButton*>(GetDlgItem(IDCANCEL)))
        connect(pCancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

void CTemplateDlg::SetDlgItemText(int nId, const std::string& strText) const
{
    QWidget* pControl = GetDlgItem(nId);
    // Only a multi-line edit takes the text directly; every other control goes through the table's
    // SetCaption.
    if (auto* pEdit = qobject_cast<QPlainTextEdit*>(pControl)) pEdit->setPlainText(QString::fromStdString(strText));
    else m_controls.SetCaption(nId, QString::fromStdString(strText));
}

std::string CTemplateDlg::GetDlgItemText(int nId) const
{
    QWidget* pControl = GetDlgItem(nId);
    // The casts are tried in order; an unknown id or any other widget class yields an empty
    // string.
    if (auto* p = qobject_cast<QLineEdit*>(pControl)) return p->text().toStdString();
    if (auto* p = qobject_cast<QPlainTextEdit*>(pControl)) return p->toPlainText().toStdString();
    if (auto* p = qobject_cast<QLabel*>(pControl)) return p->text().toStdString();
    if (auto* p = qobject_cast<QAbstractButton*>(pControl)) return p->text().toStdString();
    return std::string();
}

void CTemplateDlg::SetButtonFace(int nId, COLORREF clrFace) const
{
    // Only a CColorButton with this id is painted; the text colour is always black.
    if (auto* pButton = m_controls.ItemAs<CColorButton>(nId)) pButton->SetColor(RGB(0, 0, 0), clrFace);
}

void CTemplateDlg::InitOnce()
{
    // The guard keeps a second DoModal from refilling the controls; OnInitDialog's return value is
    // not used here.
    if (m_bInitDone) return;
    m_bInitDone = true;
    OnInitDialog();
}

int CTemplateDlg::DoModal()
{
    TRACE_ENTER();
    InitOnce();
    // Any result other than Accepted, such as Escape or closing the window, maps to IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
