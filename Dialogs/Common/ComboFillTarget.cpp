/*
 * Writes a remembered list into one Qt combo box: drops the top entry, appends entries and sets
 * the shown text.
 */
#include "Dialogs/Common/ComboFillTarget.h"

#include <QComboBox>

void CComboFillTarget::DeleteFirstItem()
{
    if (m_pCombo->count() > 0) m_pCombo->removeItem(0);
}

void CComboFillTarget::AddItem(const std::string& strText) { m_pCombo->addItem(QString::fromStdString(strText)); }

void CComboFillTarget::SetText(const std::string& strText)
{
    QString str = QString::fromStdString(strText);
    if (m_pCombo->isEditable()) {
        m_pCombo->setEditText(str);
        return;
    }
    // An absent text makes findText give -1, which clears the selection.
    m_pCombo->setCurrentIndex(m_pCombo->findText(str, Qt::MatchExactly));
}
