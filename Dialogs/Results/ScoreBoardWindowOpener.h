// The windows and services the live scoreboard's buttons (ScoreBoardDlg.h)
// open that come with their own parts; each does nothing until they exist.
// The program's forms: CQtLinkWindowOpener (the link windows) and
// CScoreBoardUploadOpener (the page templates and the upload queue).
#pragma once

class CScoreBoardDlg;

class IScoreBoardWindowOpener
{
public:
    virtual ~IScoreBoardWindowOpener() = default;
    // The link connection window (modeless, the board as parent).
    virtual void OpenConnectWindow(CScoreBoardDlg& /*board*/) {}
    // A chat window (modeless); each call opens a further one.
    virtual void OpenChatWindow(CScoreBoardDlg& /*board*/) {}
    // Once per tick, last: the open connection and chat windows.
    virtual void RefreshLinkWindows(CScoreBoardDlg& /*board*/) {}
    // The upload prompt and one upload of the page.
    virtual void SaveToWeb(CScoreBoardDlg& /*board*/) {}
    // The page templates and the upload queue.
    virtual void LoadTemplates() {}
    virtual void CreateUploadQueue() {}
    virtual void StopUploadQueue() {}
};
