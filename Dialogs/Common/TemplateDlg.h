// A small fixed-size dialog built from its template (a control table): the
// button with id IDOK accepts it, the one with id IDCANCEL rejects it, Enter
// presses the default button and Escape rejects. The caller fills the
// dialog's members, then DoModal (or Create for a window that does not
// block) runs OnInitDialog once and shows the window.
#pragma once

#include "Dialogs/Common/ControlTableBuilder.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <QDialog>

#include <string>

class CTemplateDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CTemplateDlg(const structDlgTemplate& dlgTemplate, QWidget* pParent = nullptr);

    const CControlTable& Controls() const { return m_controls; }
    QWidget* GetDlgItem(int nId) const { return m_controls.Item(nId); }
    void SetDlgItemText(int nId, const std::string& strText) const;
    // The text of a label, button or edit (one- or multi-line).
    std::string GetDlgItemText(int nId) const;
    // The button's face (red, green, blue) and black text.
    void SetButtonFace(int nId, COLORREF clrFace) const;

    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();

protected:
    // Fills the controls from the members; true when it set the focus itself.
    virtual bool OnInitDialog() { return false; }
    // Runs OnInitDialog unless it ran already.
    void InitOnce();

private:
    CControlTable m_controls;
    bool m_bInitDone = false;
};
