// The one-line prompt: the caller's title and question, an answer field that
// starts with the caller's default; OK hands back the answer, Cancel leaves
// the caller's text as it was.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"

#include <string>

class CPromptDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    explicit CPromptDlg(QWidget* pParent = nullptr);

    std::string m_strAnswer;  // in: the default; out: the answer after OK
    std::string m_strTitle;
    std::string m_strPrompt;

    void accept() override;

protected:
    bool OnInitDialog() override;
};
