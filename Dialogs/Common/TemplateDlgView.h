// A template dialog as the view of its Qt-free logic: texts, states, large
// field backgrounds and button faces by control id.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Logic/Common/DialogView.h"
#include "Include/LargeField.h"

class CTemplateDlgView : public IDialogView
{
public:
    // Holds only a reference, so the dialog must outlive this view.
    explicit CTemplateDlgView(CTemplateDlg& dlg) : m_dlg(dlg) {}

    void SetTitle(const std::string& strTitle) override { m_dlg.setWindowTitle(QString::fromStdString(strTitle)); }
    void SetText(int nId, const std::string& strText) override { m_dlg.SetDlgItemText(nId, strText); }
    std::string GetText(int nId) const override
    {
        // A large field is read through its own GetText; every other control falls back to the
        // dialog's accessor by widget class.
        if (auto* pField = m_dlg.Controls().ItemAs<CLargeField>(nId)) return pField->GetText().toStdString();
        return m_dlg.GetDlgItemText(nId);
    }
    void SetControlState(int nId, int nCode) override { m_dlg.Controls().SetControlState(nId, nCode); }
    void SetBkColor(int nId, COLORREF clr) override
    {
        // Only large fields take a background colour; for any other id nothing happens.
        if (auto* pField = m_dlg.Controls().ItemAs<CLargeField>(nId)) pField->SetBkColor(clr);
    }
    void SetButtonFace(int nId, COLORREF clrFace) override { m_dlg.SetButtonFace(nId, clrFace); }

private:
    CTemplateDlg& m_dlg;
};
