// The high-score name prompt: congratulates, shows the lane the run was made
// on and asks for a name, tag or initials; OK hands back the name.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"

#include <string>

class CHighScorePromptDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    explicit CHighScorePromptDlg(QWidget* pParent = nullptr);

    std::string m_strLaneText;  // "Lane = 1 (Red)"
    std::string m_strName;      // in and out

    void accept() override;

protected:
    bool OnInitDialog() override;
};
