// The live scoreboard without its window: the producers of scoreboard
// records, the tick that drains the link message queue and dispatches every
// message, and the rows the window shows (15 text cells per row, one row per
// driver). Nothing writes the rows but the tick: this copy's rows and those
// of linked copies travel the same road through the queue.
//
// The main window builds one board at start-up and hands it to the engine
// (CEngine::m_pScoreboard); the race formats, the main tick and the
// checkpoint reach it through Scoreboard(). Everything runs on the GUI thread.
#pragma once

#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "Dialogs/Logic/MainWindow/MainDlgServices.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CEngine;
class CRaceManagerBase;
class IMainDlgSurface;

// The list's columns.
enum EScoreBoardColumn : int {
    eSBColPosition = 0,
    eSBColScore = 1,
    eSBColDelta = 2,
    eSBColTotalLaps = 3,
    eSBColLaps = 4,
    eSBColDriver = 5,
    eSBColComment = 6,
    eSBColTime = 7,
    eSBColBestTime = 8,
    eSBColLane = 9,
    eSBColStartHeat = 10,
    eSBColStartLane = 11,
    eSBColTrack = 12,
    eSBColSource = 13,
    eSBColSortValue = 14,  // never shown
    eScoreBoardColumns = 15,
};

// Score modes: the display kinds of CUtil::FormatResultValue.
enum EScoreBoardScoreMode : int {
    eScoreModeLapTime = 0,
    eScoreModeRaceTime = 1,
    eScoreModeTwoDecimals = 2,
    eScoreModeDistance = 3,
    eScoreModeLaps = 4,
};

struct structScoreBoardRow
{
    std::array<std::string, eScoreBoardColumns> cells;
    // The score of the latest record, which the tick ranks the rows by.
    double dScore = 0.0;
};

// What the board asks of the main window: the handlers that remote commands
// run, and the lanes' record fields where the standing is shown.
class IScoreBoardMainDlg
{
public:
    virtual ~IScoreBoardMainDlg() = default;
    virtual void OnRemoteEntrylist(const std::string& /*strText*/) {}
    virtual void OnRemoteRaceSetup(const std::string& /*strText*/) {}
    virtual void OnButtonStart() {}
    virtual void OnButtonResetAll() {}
    // The main window's fields (null: no window).
    virtual IMainDlgSurface* GetSurface() { return nullptr; }
    // The lane's (0-7) track record of the first place.
    virtual structMainTrackRecord GetFirstTrackRecord(int /*nLane*/) { return structMainTrackRecord(); }
};

// What the board asks of the parts around it that come with their own
// windows and services; every operation does nothing until they exist.
class IScoreBoardServices
{
public:
    virtual ~IScoreBoardServices() = default;
    // The window's controls from the board's members (after rows changed).
    virtual void RefreshControls() {}
    // The connection and chat windows, when open, last in every tick.
    virtual void RefreshLinkWindows() {}
    // The stored prediction of an entry (the prediction service's).
    virtual double GetPrediction(int nEntry);
    // The list's column headings for the race type, link role and points mode.
    virtual void UpdateAllScoreBoardHeadings() {}
};

class CScoreBoardDlgLogic : public IScoreboard
{
public:
    // Null main window or services: the forms that do nothing.
    explicit CScoreBoardDlgLogic(CEngine& engine, IScoreBoardMainDlg* pMainDlg = nullptr,
                                 IScoreBoardServices* pServices = nullptr);
    ~CScoreBoardDlgLogic() override;
    CScoreBoardDlgLogic(const CScoreBoardDlgLogic&) = delete;
    CScoreBoardDlgLogic& operator=(const CScoreBoardDlgLogic&) = delete;

    // The one board of the process (null when none exists).
    static CScoreBoardDlgLogic* GetInstance();

    void SetMainDlg(IScoreBoardMainDlg* pMainDlg);
    void SetServices(IScoreBoardServices* pServices);

    // ---- producers (IScoreboard)
    void SendLaneRecord(int nLane, bool bFinal) override;
    void ResetScoreBoard_2(int nEntry) override;
    void SendHighScoreRecord(const std::string& strName, double dScore, int nBestLane, double dBestLap) override;
    void InitScoreBoard() override;
    void InitScoreBoardForQualifying(structScoreboardRecord& record);
    void InitScoreBoardForRacing(structScoreboardRecord& record);
    std::string BroadcastOurTrackConfiguration() override;
    void UpdateAllScoreBoardHeadings() override;

    // ---- the tick
    // The messages one tick takes from the link message queue at most: a
    // flood from a linked copy delays messages, never the window's thread.
    enum { eMaxMessagesPerTick = 256 };
    void ScoreboardTimerTick() override;
    // As the tick, except that the entry list, the race setup and the start
    // that linked copies send wait for the next regular tick, which runs
    // them first: the checkpoint is written in the middle of an end of stint.
    void CheckPointTimerTick() override;

    // ---- the live-timing page (ScoreBoardDlgLogicWeb.cpp)
    // The five page templates from the data folder's "MultiMedia/" (a missing
    // one comes from its factory folder); kept for the run.
    void LoadTemplates();
    // The complete page from the templates and the rows.
    std::string BuildScoreboardInHTML();
    // Stores the two upload flags, builds the page and queues it.
    void ScoreBoardToWEB(const std::string& strRemoteFolder, const std::string& strRemoteName, bool bKeepConnection,
                         bool bCloseAfterTransfer);
    // Queues the web-cam picture (with ScoreBoard/WEBCam 1) and the page.
    void SendScoreboardToFTPProcessor(const std::string& strPage, const std::string& strRemoteFolder,
                                      const std::string& strRemoteName);
    // The timed upload, first in every tick.
    void TimedUpload();
    int GetPictureCounter() const { return m_nPictureCounter; }

    // ---- the board as a text file
    bool ImportScoreBoard(const std::string& strPath) override;
    // The rows as the file holds them.
    std::string GetScoreBoardText() const override;
    // The records the lines of such a text make (cells 0, 2, 13 and 14 are
    // not read; heat from nHeat); a line whose cells are all empty makes none.
    static std::vector<structScoreboardRecord> ParseScoreBoardText(const std::string& strText, int nHeat);

    // ---- rows
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const structScoreBoardRow& GetRow(int nRow) const { return m_rows.at(static_cast<size_t>(nRow)); }
    const std::string& GetCell(int nRow, int nColumn) const;
    // The Clear button: every row goes, linked copies are not told.
    void DeleteAllRows();
    bool IsRowsChanged() const { return m_bRowsChanged; }

    // The score mode the headings choose (0..4).
    int GetScoreMode() const { return m_nScoreMode; }
    void SetScoreMode(int nMode) { m_nScoreMode = nMode; }

    // A column sorted as numbers (else as text).
    static bool IsNumericColumn(int nColumn);
    // Stable sort on a column's texts (a heading click), then ReNumber(0).
    void SortOnColumn(int nColumn, bool bDescending);
    // Row numbers "%3d" counted from 1 in the column.
    void ReNumber(int nColumn);
    // Each row's distance to the row above in the score mode.
    void UpdateDeltaColumn();
    // "#position - score" of this copy's row on the lane (1-8), empty for none.
    std::string GetLaneStandingText(int nLane) const;
    // The standing and the track record in each lane's record field.
    void ShowPredictionOnMain();

private:
    struct structDeferredCommand
    {
        std::int32_t nSubCommand = 0;
        std::string strText;
    };

    void Tick(bool bCheckPoint);
    void Dispatch(const std::uint8_t* pMessage, std::uint32_t nLength, bool bCheckPoint);
    void ApplyRecord(const structScoreboardRecord& record);
    void DeleteRowsOfOrigin(int nOrigin);
    void DeleteRowsOfEntry(int nEntry);
    void DispatchRemoteCommand(std::int32_t nSubCommand, const std::string& strText, int nOrigin, bool bCheckPoint);
    void RunMainDlgCommand(std::int32_t nSubCommand, const std::string& strText);
    // The tick's order of the rows: by score, best first.
    void SortOnScore(bool bDescending);
    // Hands the record to the format and posts it when the format agrees.
    void FillAndPost(int nEntry, structScoreboardRecord& record);

    CEngine& m_engine;
    IScoreBoardMainDlg* m_pMainDlg;
    IScoreBoardServices* m_pServices;
    std::vector<structScoreBoardRow> m_rows;
    std::vector<structDeferredCommand> m_deferred;
    bool m_bRowsChanged = false;
    int m_nScoreMode = eScoreModeLapTime;

    // The live-timing page: templates, picture counter, upload flags and the
    // timed upload's state.
    enum { eTplHeader, eTplHeaderWEBCam, eTplLine, eTplLineEven, eTplFoot, eTemplates };
    std::array<std::string, eTemplates> m_arrTemplates;
    int m_nPictureCounter = 0;
    bool m_bKeepConnection = false;
    bool m_bCloseAfterTransfer = false;
    std::uint32_t m_nLastTimedUpload = 0;
    int m_nUploadChanges = 0;
};
