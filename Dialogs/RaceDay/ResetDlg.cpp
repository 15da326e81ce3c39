/*
 * Connects the reset window's five buttons to CResetDlgLogic, which decides whether a click ends
 * the dialog. It also gives the logic a checkpoint chooser that runs CCheckPointDlg modally.
 * RunModal returns the logic's stored result, not exec's value.
 */
#include "Dialogs/RaceDay/ResetDlg.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/RaceDay/CheckPointDlg.h"

#include <QAbstractButton>

CResetDlg::CResetDlg(QWidget* pParent) : CTemplateDlg(ResetDlgTemplate(), pParent)
{
    setWindowTitle(QString::fromStdString(CDictionary::GetInstance()->Get(30)));
    for (int nId : {IDC_RESET_NONE, IDC_RESET_STINT, IDC_RESET_HEAT, IDC_RESET_ALL, IDC_RESET_CHECKPOINT})
        if (auto* pButton = Controls().ItemAs<QAbstractButton>(nId))
            connect(pButton, &QAbstractButton::clicked, this, [this, nId] { OnButton(nId); });
    // Returns false and leaves nSlot untouched when the chooser is cancelled.
    m_logic.m_fnChooseCheckPoint = [this](int& nSlot) {
        CCheckPointDlg chooser(this);
        if (chooser.DoModal() != IDOK) return false;
        nSlot = chooser.GetSelectedSlot();
        return true;
    };
}

bool CResetDlg::OnInitDialog()
{
    TRACE_ENTER();
    m_logic.InitDialog(m_view);
    return false;
}

int CResetDlg::RunModal()
{
    TRACE_ENTER();
    InitOnce();
    exec();
    return m_logic.GetResult();
}

void CResetDlg::OnButton(int nId)
{
    // The dialog ends, with the logic's result as its code, only when the logic accepts the click.
    if (m_logic.OnButton(nId)) done(m_logic.GetResult());
}
