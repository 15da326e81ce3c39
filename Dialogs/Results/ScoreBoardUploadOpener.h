// The live scoreboard's opener (ScoreBoardWindowOpener.h) for the parts
// built so far: the board's page templates, the upload queue, created with
// the window and stopped (its worker joined) when the window goes, and Save
// to WEB through the logon prompt.
#pragma once

#include "Dialogs/Results/ScoreBoardWindowOpener.h"

class CScoreBoardDlg;

class CScoreBoardUploadOpener : public IScoreBoardWindowOpener
{
public:
    void SaveToWeb(CScoreBoardDlg& board) override;
    void LoadTemplates() override;
    void CreateUploadQueue() override;
    void StopUploadQueue() override;
};
