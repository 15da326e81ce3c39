// The scoreboard window's opener in the program (ScoreBoardWindowOpener.h):
// the link connection and chat windows, the page templates, the upload queue
// that lives with the window, and Save to WEB through the logon prompt. The
// program's wiring (ProgramWiring.h) hands it to the main window's services.
#pragma once

#include "Dialogs/Link/QtLinkWindowOpener.h"
#include "Dialogs/Results/ScoreBoardUploadOpener.h"

class CScoreBoardDlg;

class CProgramScoreBoardOpener : public CQtLinkWindowOpener
{
public:
    void SaveToWeb(CScoreBoardDlg& board) override { m_upload.SaveToWeb(board); }
    void LoadTemplates() override { m_upload.LoadTemplates(); }
    void CreateUploadQueue() override { m_upload.CreateUploadQueue(); }
    void StopUploadQueue() override { m_upload.StopUploadQueue(); }

private:
    CScoreBoardUploadOpener m_upload;
};
