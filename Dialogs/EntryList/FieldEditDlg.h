// The field edit popup (template 192): one cell of the entry grid, with the
// row number shown large, the remembered names or comments in a drop-down,
// and coloured lane buttons for the Lane column. Enter and the buttons end
// with OK and the new text; Escape ends with Cancel.
#pragma once

#include "Dialogs/Common/ControlTableBuilder.h"
#include "Dialogs/Logic/EntryList/FieldEditDlgLogic.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

class CFieldEditDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CFieldEditDlg(structFieldEditRequest& request, QWidget* pParent = nullptr);
    ~CFieldEditDlg() override;

    // Runs the popup; IDOK (the request holds the text) or IDCANCEL.
    int DoModal();
    QWidget* GetDlgItem(int nId) const { return m_controls.Item(nId); }

    void OnBnClickedButtonEnter();
    void OnBnClickedButtonSkip();
    void OnBnClickedButtonClear();
    void OnBnClickedButtonClearAndEnter();
    void OnBnClickedMemPlus();
    void OnBnClickedMemMinus();
    void OnBnClickedHelpName();
    void OnBnClickedLane(int k);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void OnInitDialog();
    void FillDropDown(const std::string& strText);
    // The edited control's text into the request (the data exchange).
    void ReadControls();

    structFieldEditRequest& m_request;
    CFieldEditDlgLogic m_logic;
    CControlTable m_controls;
    QComboBox* m_pCombo = nullptr;
    QLineEdit* m_pEdit = nullptr;
    std::string m_strOriginal;
    // The edit that starts with what was typed on the grid, until the
    // focus comes to it (or to its drop-down).
    QLineEdit* m_pTypedInto = nullptr;
};

// The entry grid's prompt: one popup per cell.
class CQtFieldEditPrompt : public IFieldEditPrompt
{
public:
    explicit CQtFieldEditPrompt(QWidget* pParent) : m_pParent(pParent) {}
    bool EditField(structFieldEditRequest& request) override;

private:
    QWidget* m_pParent;
};
