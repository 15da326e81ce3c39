// The description of a problem, asked before an error report is written: a
// prompt (the report's name and what to describe) and a field for the text.
#pragma once

#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Dialogs/Common/TemplateDlg.h"

#include <string>

class CRTE_Dlg : public CTemplateDlg
{
    Q_OBJECT
public:
    explicit CRTE_Dlg(QWidget* pParent = nullptr);

    std::string m_strPrompt = RTE_DLG_PROMPT;
    std::string m_strDescription;  // out: what was typed, after OK

    void accept() override;

protected:
    bool OnInitDialog() override;
};
