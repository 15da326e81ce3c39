// Any combo box as a remembered list (ComboMemory.h) fills it: the adapter
// CComboMemory::Fill writes through.
#pragma once

#include "Dialogs/Logic/Common/ComboMemory.h"

#include <string>

class QComboBox;

class CComboFillTarget : public IComboFillTarget
{
public:
    explicit CComboFillTarget(QComboBox* pCombo) : m_pCombo(pCombo) {}
    void DeleteFirstItem() override;
    void AddItem(const std::string& strText) override;
    void SetText(const std::string& strText) override;

private:
    QComboBox* m_pCombo;
};
