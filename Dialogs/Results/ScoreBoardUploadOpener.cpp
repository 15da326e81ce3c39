/*
 * Carries out the scoreboard opener's upload hooks: a logon prompt followed by one page upload,
 * loading the board's page templates, and creating and stopping the shared upload queue.
 */
#include "Dialogs/Results/ScoreBoardUploadOpener.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "Dialogs/Results/ScoreBoardDlg.h"
#include "Dialogs/WebPages/FTPPromptDlg.h"
#include "Transfer/FTPProcessor.h"

void CScoreBoardUploadOpener::SaveToWeb(CScoreBoardDlg& board)
{
    TRACE_ENTER();
    CFTPPromptDlg prompt(&board);
    prompt.m_data = structFTPPromptData::FromSettings();
    prompt.m_data.fileName = g_pSettings->FTPAutoFilename.Get();
    prompt.m_data.bShowAutoIndex = false;
    // Cancelling the prompt changes nothing; on OK the logon is stored first and the queue, if one
    // exists, rereads its settings before the board hands it the page.
    if (prompt.DoModal() != IDOK) return;
    prompt.m_data.StoreLogon();
    if (CFTPProcessor* pQueue = CFTPProcessor::PeekInstance()) pQueue->RefreshSettings();
    board.ScoreBoardToWEB(prompt.m_data.homePath, prompt.m_data.fileName, false, false);
}

void CScoreBoardUploadOpener::LoadTemplates()
{
    if (CScoreBoardDlgLogic* pLogic = CScoreBoardDlgLogic::GetInstance()) pLogic->LoadTemplates();
}

void CScoreBoardUploadOpener::CreateUploadQueue() { CFTPProcessor::GetInstance(); }

void CScoreBoardUploadOpener::StopUploadQueue()
{
    if (CFTPProcessor* pQueue = CFTPProcessor::PeekInstance()) pQueue->Stop();
}
