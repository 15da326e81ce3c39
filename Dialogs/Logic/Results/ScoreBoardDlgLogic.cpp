/*
 * Runs the scoreboard. Producers build structScoreboardRecord values from the engine's lanes, the
 * entry list and the race format, then post them to the link outbox. Each timer tick drains that
 * outbox, hands every message to the link and then decodes it here, so local and remote records
 * both arrive through Dispatch. Scoreboard records add, update or delete rows in m_rows (keyed by
 * driver text) and set m_bRowsChanged, and the tick then sorts, renumbers and recomputes deltas
 * once. Remote commands update the multi-track configuration or run main-window handlers, which
 * wait while the checkpoint tick runs. Rows can be written as tab text and read back, being
 * reposted as this copy's records.
 */
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"

#include "CoreCode/Singletons/Prediction.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkHandOver.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/LinkSettings.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Logic/MainWindow/MainDlgSurface.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Network/Link/LinkRules.h"
#include "Platform/Files/TextCodec.h"
#include "RaceManagers/RaceManagerBase.h"

#include <algorithm>
#include <cfloat>
#include <memory>

namespace {
// Points at the most recently constructed board. The destructor clears it only while it still
// points at that instance.
CScoreBoardDlgLogic* g_pScoreBoard = nullptr;

// The ticks a lane waits before its record is sent again (10 seconds).
constexpr int RESEND_TICKS = 200;

// The board's track name.
std::string TrackName()
{
    // Without settings the track name is empty.
    return g_pSettings ? g_pSettings->RacewayName.Get() : std::string();
}
}  // namespace

// ---------------------------------------------------------------- life

double IScoreBoardServices::GetPrediction(int nEntry) { return CPrediction::GetInstance()->GetPrediction(nEntry); }

// The main dialog and the services may be null; each use below checks for that.
CScoreBoardDlgLogic::CScoreBoardDlgLogic(CEngine& engine, IScoreBoardMainDlg* pMainDlg, IScoreBoardServices* pServices)
    : m_engine(engine), m_pMainDlg(pMainDlg), m_pServices(pServices)
{
    TRACE_ENTER();
    g_pScoreBoard = this;
}

CScoreBoardDlgLogic::~CScoreBoardDlgLogic()
{
    if (g_pScoreBoard == this) g_pScoreBoard = nullptr;
    // The engine may already be gone (its owner closes the board first when it can).
    if (g_pEngine == &m_engine && m_engine.m_pScoreboard == this) m_engine.m_pScoreboard = nullptr;
}

CScoreBoardDlgLogic* CScoreBoardDlgLogic::GetInstance()
{
    return g_pScoreBoard;
}

void CScoreBoardDlgLogic::SetMainDlg(IScoreBoardMainDlg* pMainDlg)
{
    m_pMainDlg = pMainDlg;
}

void CScoreBoardDlgLogic::SetServices(IScoreBoardServices* pServices)
{
    m_pServices = pServices;
}

// ---------------------------------------------------------------- producers

void CScoreBoardDlgLogic::FillAndPost(int nEntry, structScoreboardRecord& record)
{
    // The format may add to the record or veto it by returning false; without a format the record
    // goes out as built.
    std::shared_ptr<CRaceManagerBase> pFormat = m_engine.GetRaceManagerShared();
    if (pFormat && !pFormat->FillScoreboardRecord(nEntry, &record)) return;
    CLinkOutbox::GetInstance()->PostScoreboardRecord(record);
}

void CScoreBoardDlgLogic::SendLaneRecord(int nLane, bool bFinal)
{
    TRACE_ENTER();
    // Lane indices from TRACK_CALL_CHANNEL upward are not real lanes and send nothing.
    if (nLane < 0 || nLane >= TRACK_CALL_CHANNEL) return;
    CEngine::structLane& lane = m_engine.GetLane(nLane);
    // The countdown restarts whether or not a record goes out.
    lane.nResendCountdown = RESEND_TICKS;
    const int nEntry = lane.nPreviousEntry;
    std::shared_ptr<CRaceManagerBase> pFormat = m_engine.GetRaceManagerShared();
    // A lane with no entry sends only during a practice, and then without driver name or comment.
    if (nEntry < 0 && !(pFormat && pFormat->IsPractice())) return;

    CEntryList* pEntries = CEntryList::GetInstance();
    structScoreboardRecord record;
    record.eCmd = eCMD_SCOREBOARD_DATA;
    record.bFinal = bFinal ? 1 : 0;
    record.nHeat = m_engine.GetHeat();
    record.strTrack = TrackName();
    record.nLane = nLane + 1;
    // Score and total laps both carry the lane's distance, while laps carry this heat's laps.
    record.dLaps = lane.dHeatLaps;
    record.dScore = lane.dDistance;
    record.dTotalLaps = lane.dDistance;
    record.dBestLap = lane.dBestLap;
    record.nStartLane = CUtil::ParseLeadingInt(pEntries->GetLane(nEntry));
    record.nStartHeat = CUtil::ParseLeadingInt(pEntries->GetHeat(nEntry));
    // -1 marks that no last lap exists because timing has not started on this lane.
    record.dLastLap = lane.bTimingStartedBefore ? lane.dLastLap : -1.0;
    if (nEntry >= 0) {
        const std::string strDriver = pEntries->GetDriver(nEntry);
        // The format may show the driver under another name.
        record.strDriver = pFormat ? pFormat->GetDisplayName(nEntry, strDriver) : strDriver;
        record.strComment = pEntries->GetComment(nEntry);
    }
    FillAndPost(nEntry, record);
}

// The high score goes out as a final lane-1 record. Entry 0 is what the format's hook receives.
void CScoreBoardDlgLogic::SendHighScoreRecord(const std::string& strName, double dScore, int nBestLane, double dBestLap)
{
    TRACE_ENTER();
    structScoreboardRecord record;
    record.eCmd = eCMD_SCOREBOARD_DATA;
    record.dScore = dScore;
    record.nStartLane = nBestLane;
    record.strDriver = strName;
    record.strTrack = TrackName();
    record.dLastLap = -1.0;
    record.dBestLap = dBestLap;
    record.nLane = 1;
    record.bFinal = 1;
    FillAndPost(0, record);
}

// With nEntry below 1, every row of this copy's origin goes; otherwise the entry travels in nLane,
// and Dispatch deletes the rows whose driver text starts with nEntry + 1 and a colon (entry 3
// removes "4:" rows).
void CScoreBoardDlgLogic::ResetScoreBoard_2(int nEntry)
{
    TRACE_ENTER();
    structScoreboardRecord record;
    if (nEntry < 1) {
        record.eCmd = eCMD_SCOREBOARD_RESET;
        record.nLane = 1;
    } else {
        record.eCmd = eCMD_SCOREBOARD_RESET_nENTRY;
        record.nLane = nEntry;
    }
    FillAndPost(nEntry, record);
}

void CScoreBoardDlgLogic::InitScoreBoard()
{
    TRACE_ENTER();
    structScoreboardRecord record;
    record.eCmd = eCMD_SCOREBOARD_DATA;
    record.bFinal = 0;
    // The heat comes from the settings, not from the engine.
    record.nHeat = static_cast<std::int32_t>(g_pSettings->Heat.Get());
    record.strTrack = TrackName();
    const int nType = m_engine.GetRaceType();
    // Both qualifying types take the qualifying path, and every other type takes the racing path.
    if (nType == eRaceTypeQualifying || nType == eRaceTypeQ1Q2Q3) InitScoreBoardForQualifying(record);
    else InitScoreBoardForRacing(record);
}

void CScoreBoardDlgLogic::InitScoreBoardForQualifying(structScoreboardRecord& record)
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    std::shared_ptr<CRaceManagerBase> pFormat = m_engine.GetRaceManagerShared();
    // In qualifying modes 1 and 4 the result counts laps, so it also fills both lap fields; other
    // modes leave them at 0.
    const long nMode = g_pSettings->QualMode.Get();
    const bool bCountsLaps = nMode == 1 || nMode == 4;
    // One record is reused for every entry, so the heat, track and command set by InitScoreBoard
    // carry through each post.
    for (int nEntry = pEntries->GetCount() - 1; nEntry >= 0; --nEntry) {
        record.strDriver = pEntries->GetDriver(nEntry);
        record.strComment = pEntries->GetComment(nEntry);
        record.dBestLap = ConvertCsTimeToNumber(pEntries->GetBestTime(nEntry));
        // Without a format the result text is empty.
        const double dValue = ConvertCsTimeToNumber(pFormat ? pFormat->GetQualResultText(nEntry) : std::string());
        record.dScore = dValue;
        record.dTotalLaps = bCountsLaps ? dValue : 0.0;
        record.dLaps = bCountsLaps ? dValue : 0.0;
        FillAndPost(nEntry, record);
    }
}

void CScoreBoardDlgLogic::InitScoreBoardForRacing(structScoreboardRecord& record)
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    std::shared_ptr<CRaceManagerBase> pFormat = m_engine.GetRaceManagerShared();
    // A default base format stands in when the engine has none, so every format call below has a
    // target.
    if (!pFormat) pFormat = std::make_shared<CRaceManagerBase>();
    CLinkRole* pRole = CLinkRole::GetInstance();
    const int nRound = static_cast<int>(g_pSettings->Round.Get());
    const long nStyle = g_pSettings->RaceDurationStyle.Get();
    for (int nEntry = 0; nEntry < pEntries->GetCount(); ++nEntry) {
        const std::string strDriver = pEntries->GetDriver(nEntry);
        // Entries without a driver are skipped.
        if (strDriver.empty()) continue;
        // 1. Names and lane.
        record.strDriver = pFormat->GetDisplayName(nEntry, strDriver);
        record.strComment = pEntries->GetComment(nEntry);
        // Lane 0: an entry here isn't on a lane.
        record.nLane = 0;
        const double dRoundResult = ConvertCsTimeToNumber(pEntries->GetRaceResult(nEntry, nRound));
        // 2. Ranked by the best lap: that is the score.
        if (pFormat->RanksByBestLapTime()) {
            // Formats ranked by best lap use the best lap as the score; both lap fields are
            // zeroed, and no heat weighting is added.
            record.dScore = record.dBestLap = ConvertCsTimeToNumber(pEntries->GetBestTime(nEntry));
            record.dTotalLaps = record.dLaps = 0.0;
            FillAndPost(nEntry, record);
            continue;
        }
        // 3. Start position and the result so far.
        record.nStartHeat = CUtil::ParseLeadingInt(pEntries->GetHeat(nEntry));
        record.nStartLane = CUtil::ParseLeadingInt(pEntries->GetLane(nEntry));
        record.dLaps = 0.0;
        if (nStyle == 3)
            record.dTotalLaps = static_cast<double>(static_cast<float>(pEntries->GetTimeRacedValue(nEntry)));
        else if (m_engine.GetRaceType() == eRaceTypeMoveUpHeatRace)
            record.dTotalLaps = ConvertCsTimeToNumber(pEntries->GetRaceResult(nEntry, record.nStartHeat));
        else
            record.dTotalLaps = dRoundResult;
        // 4. The score.
        if (pFormat->UsesPoints()) {
            record.dScore = dRoundResult;
            FillAndPost(nEntry, record);
            continue;
        }
        // A prediction is asked for only once total laps are above 0, otherwise it is 0. With
        // points conversion, the prediction is passed through the result factor.
        if (g_pSettings->Prediction.Get()) {
            double dPrediction = 0.0;
            if (record.dTotalLaps > 0)
                dPrediction = m_pServices ? m_pServices->GetPrediction(nEntry)
                                          : CPrediction::GetInstance()->GetPrediction(nEntry);
            record.dScore = pRole->IsConvertToPoints() ? CUtil::ApplyResultFactor(dPrediction) : dPrediction;
        } else if (nStyle == 3) {
            record.dScore = dRoundResult;
            FillAndPost(nEntry, record);
            continue;
        } else if (pRole->IsConvertToPoints()) {
            record.dScore = CUtil::ApplyResultFactor(record.dTotalLaps) +
                            ConvertCsTimeToNumber(pEntries->GetOffsetPoints(nEntry));
        } else {
            // The score is the laps driven plus the entry's offset laps.
            record.dScore = record.dTotalLaps + ConvertCsTimeToNumber(pEntries->GetOffsetLaps(nEntry));
        }
        // 5. Results per heat: rows rank by their start heat first.
        if (!pFormat->HasResultsPerRound()) record.dScore += record.nStartHeat * 100000.0;
        FillAndPost(nEntry, record);
    }
}

std::string CScoreBoardDlgLogic::BroadcastOurTrackConfiguration()
{
    TRACE_ENTER();
    // This yields text such as TrackNumber=2 NumberOfLanes=8 TrackName="..." and returns it to the
    // caller as well as posting it.
    const std::string strText =
        CUtil::FormatC("TrackNumber=%ld NumberOfLanes=%ld TrackName=\"%s\"", LinkSettings().GetRemoteTrackNumber(),
                       static_cast<long>(g_pSettings->NumberOfLanes.Get()), TrackName().c_str());
    CLinkOutbox::GetInstance()->PostRemoteCommand(eREMOTE_COMMAND_TRACK_CONFIGURATION_DATA, strText);
    return strText;
}

// ---------------------------------------------------------------- the tick

void CScoreBoardDlgLogic::ScoreboardTimerTick()
{
    // Both timers share Tick; the checkpoint flag only changes how main-window commands are
    // handled.
    Tick(false);
}

void CScoreBoardDlgLogic::CheckPointTimerTick()
{
    Tick(true);
}

void CScoreBoardDlgLogic::Tick(bool bCheckPoint)
{
    TRACE_ENTER();
    // 0. Commands the checkpoint's tick held back, in their order.
    if (!bCheckPoint && !m_deferred.empty()) {
        std::vector<structDeferredCommand> deferred;
        deferred.swap(m_deferred);
        for (const structDeferredCommand& command : deferred) RunMainDlgCommand(command.nSubCommand, command.strText);
    }
    // 1. The timed upload of the live-timing page.
    TimedUpload();
    // 2. The queued messages, also those posted while the queue drains, up
    // to the tick's number (the rest wait for the next tick): to the link's
    // client and server, then here, then freed.
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    std::uint32_t nLength = 0;
    // At most eMaxMessagesPerTick messages are taken per tick, so a flood cannot stall one tick.
    for (int nTaken = 0; nTaken < eMaxMessagesPerTick; ++nTaken) {
        std::uint8_t* pMessage = pOutbox->PopMessage(&nLength);
        if (!pMessage) break;
        // Each message goes to the link before it is decoded here, and is freed only after both
        // uses.
        HandMessageToLink(pMessage, nLength);
        Dispatch(pMessage, nLength, bCheckPoint);
        pOutbox->FreeMessage(pMessage);
    }
    // The link's own housekeeping once per tick.
    LinkHandOver().OnScoreboardTick();
    // 3. Order, numbers and deltas once for all the rows that changed.
    if (m_bRowsChanged) {
        std::shared_ptr<CRaceManagerBase> pFormat = m_engine.GetRaceManagerShared();
        // With no format, or one that sorts, the scores are sorted descending when the result is
        // in laps and ascending otherwise, as for times.
        if (!pFormat || pFormat->SortsScoreboard()) {
            SortOnScore(!pFormat || pFormat->IsResultInLaps());
            ReNumber(eSBColPosition);
            UpdateDeltaColumn();
        }
        // The controls refresh even when the format keeps its own order.
        if (m_pServices) m_pServices->RefreshControls();
        m_bRowsChanged = false;
    }
    // 4. The standing on the main window.
    ShowPredictionOnMain();
    // 5. The connection and chat windows.
    if (m_pServices) m_pServices->RefreshLinkWindows();
}

void CScoreBoardDlgLogic::Dispatch(const std::uint8_t* pMessage, std::uint32_t nLength, bool bCheckPoint)
{
    // Every message is checked before it is read; a rejection has already
    // written its line to the link log.
    structLinkMessage header;
    // The header is decoded first; a scoreboard record is then decoded again in full.
    if (!DecodeLinkMessage(pMessage, nLength, header)) return;
    switch (header.eCmd) {
    case eCMD_CLOSE_SERVER:
    case eCMD_CLOSE_CLIENT:
        // Only this copy's connection window closes its side of the link.
        ApplyLinkCloseCommand(header.eCmd, header.nOrigin);
        break;
    case eCMD_SCOREBOARD_DATA:
    case eCMD_SCOREBOARD_RESET:
    case eCMD_SCOREBOARD_RESET_nENTRY: {
        structScoreboardRecord record;
        if (!structScoreboardRecord::Decode(pMessage, nLength, record)) return;
        if (header.eCmd == eCMD_SCOREBOARD_DATA) ApplyRecord(record);
        else if (header.eCmd == eCMD_SCOREBOARD_RESET) DeleteRowsOfOrigin(record.nOrigin);
        else DeleteRowsOfEntry(record.nLane);
        // Any scoreboard message marks the rows for the tick's one sort.
        m_bRowsChanged = true;
        break;
    }
    case eCMD_CSTRING: {
        // A command posted by this copy is only sent.
        if (header.nOrigin == 0) return;
        structRemoteCommand command;
        if (!DecodeRemoteCommand(pMessage, nLength, command)) return;
        DispatchRemoteCommand(command.nSubCommand, command.strText, header.nOrigin, bCheckPoint);
        break;
    }
    default:
        break;
    }
}

void CScoreBoardDlgLogic::ApplyRecord(const structScoreboardRecord& record)
{
    // Rows are matched by driver text, so records with the same driver text, even from different
    // copies, update one row.
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [&record](const structScoreBoardRow& row) {
        return row.cells[eSBColDriver] == record.strDriver;
    });
    // A new driver is appended at the bottom; its place is fixed on the tick's sort.
    if (it == m_rows.end()) {
        m_rows.emplace_back();
        it = std::prev(m_rows.end());
        it->cells[eSBColDriver] = record.strDriver;
    }
    std::array<std::string, eScoreBoardColumns>& cells = it->cells;
    // The score text follows m_nScoreMode, and dScore keeps the number for SortOnScore.
    cells[eSBColScore] = CUtil::FormatResultValue(record.dScore, m_nScoreMode, false);
    cells[eSBColTotalLaps] = CUtil::FormatLaps(record.dTotalLaps, false);
    cells[eSBColLaps] = CUtil::FormatLaps(record.dLaps, false);
    cells[eSBColComment] = record.strComment;
    cells[eSBColTime] = CUtil::FormatLapTime(record.dLastLap);
    cells[eSBColBestTime] = CUtil::FormatLapTime(record.dBestLap);
    cells[eSBColLane] = CUtil::FormatCountOrBlank(record.nLane);
    cells[eSBColStartHeat] = CUtil::FormatCountOrBlank(record.nStartHeat);
    cells[eSBColStartLane] = CUtil::FormatCountOrBlank(record.nStartLane);
    cells[eSBColTrack] = record.strTrack;
    // GetLaneStandingText treats a row whose source cell is empty as this copy's.
    cells[eSBColSource] = CUtil::FormatCountOrBlank(record.nOrigin);
    cells[eSBColSortValue] = CUtil::FormatBestValue(record.dScore);
    it->dScore = record.dScore;

    // A final row of a linked copy in a race over virtual lanes belongs to
    // this copy's statistics too.
    if (record.bFinal == 1 && record.nOrigin != 0 &&
        LinkSettings().GetCoordinationMode() == eCOORDINATION_VIRTUAL_LANES) {
        if (std::shared_ptr<CRaceManagerBase> pFormat = m_engine.GetRaceManagerShared())
            pFormat->AddStatisticsRecord(record.strDriver, record.strComment, static_cast<float>(record.dHeatPoints),
                                         static_cast<float>(record.dTotalPoints), record.nLane, record.nHeat, 0,
                                         static_cast<float>(record.dBestLap), std::string(), 0);
    }
}

void CScoreBoardDlgLogic::DeleteRowsOfOrigin(int nOrigin)
{
    // Rows are matched by the leading number of their source cell.
    std::erase_if(m_rows, [nOrigin](const structScoreBoardRow& row) {
        return CUtil::ParseLeadingInt(row.cells[eSBColSource]) == nOrigin;
    });
}

void CScoreBoardDlgLogic::DeleteRowsOfEntry(int nEntry)
{
    // "n:" of the entry that follows, counted in 64 bits.
    const std::string strPrefix = CUtil::FormatC("%lld:", static_cast<long long>(nEntry) + 1);
    std::erase_if(m_rows, [&strPrefix](const structScoreBoardRow& row) {
        return row.cells[eSBColDriver].compare(0, strPrefix.size(), strPrefix) == 0;
    });
}

void CScoreBoardDlgLogic::DispatchRemoteCommand(std::int32_t nSubCommand, const std::string& strText, int nOrigin,
                                                bool bCheckPoint)
{
    switch (nSubCommand) {
    case eREMOTE_COMMAND_DRIVER_ENTRY_DATA:
    case eREMOTE_COMMAND_RACE_SETUP_DATA:
    case eREMOTE_COMMAND_START:
        // Obeyed only where this copy's role and coordination mode share
        // them; a dropped one has its lines in the link log and the chat.
        if (!AcceptRemoteCommand(nSubCommand, nOrigin)) return;
        break;
    case eREMOTE_COMMAND_PING_CONFIGURATION:
        BroadcastOurTrackConfiguration();
        return;
    case eREMOTE_COMMAND_TRACK_CONFIGURATION_DATA:
        CMultiTrackConfiguration::GetInstance()->UpdateFromText(strText, nOrigin);
        return;
    case eREMOTE_COMMAND_LEAVE_FROM_CONFIGURATION:
        CMultiTrackConfiguration::GetInstance()->RemoveByOrigin(nOrigin);
        return;
    case eREMOTE_COMMAND_RESET_ALL:
        // No copy sends it; a linked copy never resets this copy's race.
        AcceptRemoteCommand(nSubCommand, nOrigin);
        return;
    default:
        return;
    }
    // Entry list, race setup and start run the main window's handlers; in the
    // checkpoint's tick they wait for the next regular tick.
    if (bCheckPoint) m_deferred.push_back(structDeferredCommand{nSubCommand, strText});
    else RunMainDlgCommand(nSubCommand, strText);
}

void CScoreBoardDlgLogic::RunMainDlgCommand(std::int32_t nSubCommand, const std::string& strText)
{
    TRACE_ENTER();
    // Without a main dialog, these commands are dropped.
    if (!m_pMainDlg) return;
    switch (nSubCommand) {
    case eREMOTE_COMMAND_DRIVER_ENTRY_DATA: m_pMainDlg->OnRemoteEntrylist(strText); break;
    case eREMOTE_COMMAND_RACE_SETUP_DATA: m_pMainDlg->OnRemoteRaceSetup(strText); break;
    case eREMOTE_COMMAND_START: m_pMainDlg->OnButtonStart(); break;
    default: break;
    }
}

// ---------------------------------------------------------------- text file

namespace {
// No cell the import reads keeps more than this many bytes (the widest field
// holds 39); the rest of a longer cell is dropped as it is read.
constexpr size_t MAX_CELL_BYTES = 256;

// Imported records carry origin 0, so they become this copy's rows. Text fields are cut to one
// byte less than their record field size, and numbers are parsed from the cell texts.
structScoreboardRecord RecordFromCells(const std::array<std::string, eScoreBoardColumns>& cells, int nHeat)
{
    structScoreboardRecord record;
    record.eCmd = eCMD_SCOREBOARD_DATA;
    record.nOrigin = 0;
    record.bFinal = 0;
    record.nHeat = nHeat;
    record.strDriver = CutUtf8(cells[eSBColDriver], structScoreboardRecord::eDriverField - 1);
    record.strComment = CutUtf8(cells[eSBColComment], structScoreboardRecord::eCommentField - 1);
    record.strTrack = CutUtf8(cells[eSBColTrack], structScoreboardRecord::eTrackField - 1);
    record.dScore = ConvertCsTimeToNumber(cells[eSBColScore]);
    record.dTotalLaps = ConvertCsTimeToNumber(cells[eSBColTotalLaps]);
    record.dLaps = ConvertCsTimeToNumber(cells[eSBColLaps]);
    record.nStartHeat = CUtil::ParseLeadingInt(cells[eSBColStartHeat]);
    record.nStartLane = CUtil::ParseLeadingInt(cells[eSBColStartLane]);
    record.dLastLap = ConvertCsTimeToNumber(cells[eSBColTime]);
    record.dBestLap = ConvertCsTimeToNumber(cells[eSBColBestTime]);
    record.nLane = CUtil::ParseLeadingInt(cells[eSBColLane]);
    return record;
}
}  // namespace

std::string CScoreBoardDlgLogic::GetScoreBoardText() const
{
    // Each cell is written in array order, each followed by a tab, with CRLF after each row.
    // ParseScoreBoardText reads the cells back by the same index, so the two must keep the column
    // order in step.
    std::string strText;
    for (const structScoreBoardRow& row : m_rows) {
        for (const std::string& strCell : row.cells) {
            strText += strCell;
            strText += '\t';
        }
        strText += "\r\n";
    }
    return strText;
}

std::vector<structScoreboardRecord> CScoreBoardDlgLogic::ParseScoreBoardText(const std::string& strText, int nHeat)
{
    std::vector<structScoreboardRecord> records;
    std::array<std::string, eScoreBoardColumns> cells;
    size_t nCell = 0;
    // A line whose cells are all empty, such as a blank line or a line of tabs only, adds no
    // record; the cells are cleared for the next line.
    auto endLine = [&] {
        const bool bEmpty =
            std::all_of(cells.begin(), cells.end(), [](const std::string& strCell) { return strCell.empty(); });
        if (!bEmpty) records.push_back(RecordFromCells(cells, nHeat));
        for (std::string& strCell : cells) strCell.clear();
        nCell = 0;
    };
    for (const char c : strText) {
        switch (c) {
        // Each tab moves to the next cell; once nCell reaches the array size, further text on the
        // line is ignored.
        case '\t': ++nCell; break;  // past the 15th cell the rest of the line is dropped
        case '\r':
        case ';':
        case '\0': break;  // a NUL would end the record's text early
        case '\n': endLine(); break;
        default:
            // Bytes beyond MAX_CELL_BYTES in a cell are dropped as they arrive.
            if (nCell < cells.size() && cells[nCell].size() < MAX_CELL_BYTES) cells[nCell] += c;
            break;
        }
    }
    // A last line without its line end.
    endLine();
    return records;
}

bool CScoreBoardDlgLogic::ImportScoreBoard(const std::string& strPath)
{
    TRACE_ENTER();
    CTextFile file;
    std::string strText;
    // If the file can't be read, the function returns false before the reset, so the board keeps
    // its rows.
    if (!file.Open(strPath, CTextFile::modeRead) || !file.ReadAll(strText)) return false;
    file.Close();
    // This copy's rows go; the file's rows come back as this copy's rows.
    ResetScoreBoard_2(0);
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    const int nHeat = static_cast<int>(g_pSettings->Heat.Get());
    for (const structScoreboardRecord& record : ParseScoreBoardText(strText, nHeat))
        pOutbox->PostScoreboardRecord(record);
    if (m_pServices) m_pServices->UpdateAllScoreBoardHeadings();
    return true;
}

// ---------------------------------------------------------------- rows

const std::string& CScoreBoardDlgLogic::GetCell(int nRow, int nColumn) const
{
    BX_ASSERT(nColumn >= 0 && nColumn < eScoreBoardColumns, "Invalid col");
    // A bad row index throws from at(), while a bad column is only asserted.
    return m_rows.at(static_cast<size_t>(nRow)).cells[static_cast<size_t>(nColumn)];
}

void CScoreBoardDlgLogic::DeleteAllRows()
{
    TRACE_ENTER();
    m_rows.clear();
    if (m_pServices) m_pServices->RefreshControls();
}

bool CScoreBoardDlgLogic::IsNumericColumn(int nColumn)
{
    // Only the columns listed here sort as text; every other column, including score, position and
    // delta, sorts by its value.
    switch (nColumn) {
    case eSBColLaps:
    case eSBColDriver:
    case eSBColComment:
    case eSBColLane:
    case eSBColTrack:
    case eSBColSource:
        return false;
    default:
        return true;
    }
}

void CScoreBoardDlgLogic::SortOnColumn(int nColumn, bool bDescending)
{
    TRACE_ENTER();
    BX_ASSERT(nColumn >= 0 && nColumn < eScoreBoardColumns, "Invalid col");
    const size_t nCol = static_cast<size_t>(nColumn);
    // Equal rows keep their order.
    if (IsNumericColumn(nColumn)) {
        // A cell without a value (empty, or "---" for no time: both read as
        // 0) ends last in either direction.
        auto value = [nCol, bDescending](const structScoreBoardRow& row) {
            const double dValue = ConvertCsTimeToNumber(row.cells[nCol]);
            // Ascending order gives a zero or negative value FLT_MAX, so it ends last. Descending
            // order leaves it as the lowest value, so it ends last there too. Ascending over "",
            // "9.8", "12.3" gives 9.8, 12.3, "".
            if (dValue <= 0 && !bDescending) return static_cast<double>(FLT_MAX);
            return dValue;
        };
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [&value, bDescending](const structScoreBoardRow& a, const structScoreBoardRow& b) {
                             return bDescending ? value(a) > value(b) : value(a) < value(b);
                         });
    } else {
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [nCol, bDescending](const structScoreBoardRow& a, const structScoreBoardRow& b) {
                             const int n = a.cells[nCol].compare(b.cells[nCol]);
                             return bDescending ? n > 0 : n < 0;
                         });
    }
    // Positions always follow the display order after a column sort.
    ReNumber(eSBColPosition);
}

void CScoreBoardDlgLogic::SortOnScore(bool bDescending)
{
    // By the score itself rather than its text: a row without a result (0 or
    // less) ends last where lower is better, and times of any size keep
    // their order.
    if (bDescending) {
        // In descending order a zero or negative score naturally falls below every positive one.
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const structScoreBoardRow& a, const structScoreBoardRow& b) { return a.dScore > b.dScore; });
        return;
    }
    // In ascending order a zero or negative score takes the key DBL_MAX, so it ends last.
    auto key = [](const structScoreBoardRow& row) { return row.dScore > 0 ? row.dScore : DBL_MAX; };
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&key](const structScoreBoardRow& a, const structScoreBoardRow& b) { return key(a) < key(b); });
}

void CScoreBoardDlgLogic::ReNumber(int nColumn)
{
    BX_ASSERT(nColumn >= 0 && nColumn < eScoreBoardColumns, "Invalid col");
    // Every row gets a position 1..n, and no row is skipped.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].cells[static_cast<size_t>(nColumn)] = CUtil::FormatC("%3d", static_cast<int>(i + 1));
}

void CScoreBoardDlgLogic::UpdateDeltaColumn()
{
    // Each delta is the gap to the row directly above. dPrevious is updated even for rows left
    // blank, so the gap is never measured to an earlier row.
    double dPrevious = 0.0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        std::array<std::string, eScoreBoardColumns>& cells = m_rows[i].cells;
        const double dValue = ConvertCsTimeToNumber(cells[eSBColScore]);
        const double dAbove = dPrevious;
        dPrevious = dValue;
        // The top row, rows with an empty score, and the two-decimals mode get no delta.
        if (i == 0 || cells[eSBColScore].empty() || m_nScoreMode == eScoreModeTwoDecimals) {
            cells[eSBColDelta].clear();
            continue;
        }
        double d = 0.0;
        // Times count up down the list, so this row minus the one above; distance counts down, so
        // the one above minus this row. For example, lap times of 9.50 above 9.80 give 0.30. Laps
        // use CDistanceMath's subtraction, and a negative gap shows as 0.
        switch (m_nScoreMode) {
        case eScoreModeLapTime:
        case eScoreModeRaceTime: d = dValue - dAbove; break;
        case eScoreModeDistance: d = dAbove - dValue; break;
        case eScoreModeLaps: d = CDistanceMath::GetInstance()->Subtract(dAbove, dValue); break;
        default: d = 0.0; break;
        }
        cells[eSBColDelta] = CUtil::FormatResultValue(std::max(0.0, d), m_nScoreMode, true);
    }
}

std::string CScoreBoardDlgLogic::GetLaneStandingText(int nLane) const
{
    // The first row from this copy whose lane cell equals the lane number gives a text like "#3 -
    // 45.20"; no matching row gives an empty text.
    const std::string strLane = CUtil::FormatC("%d", nLane);
    for (const structScoreBoardRow& row : m_rows) {
        if (row.cells[eSBColLane] != strLane || !row.cells[eSBColSource].empty()) continue;
        return "#" + CUtil::TrimLeft(row.cells[eSBColPosition]) + " - " + row.cells[eSBColScore];
    }
    return std::string();
}

void CScoreBoardDlgLogic::ShowPredictionOnMain()
{
    if (!m_pMainDlg || !m_engine.IsPredictionShown()) return;
    IMainDlgSurface* pSurface = m_pMainDlg->GetSurface();
    if (!pSurface) return;
    const long nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) {
        // A lane whose bit is set in nNewTrackRecordMask keeps its field; bit 2, for example,
        // leaves lane 3 alone.
        if ((m_engine.nNewTrackRecordMask >> i) & 1) continue;
        const structMainTrackRecord record = m_pMainDlg->GetFirstTrackRecord(i);
        // The whole text is compared, so an unchanged field is left alone
        // (setting it again would restart its animation).
        const std::string strText = GetLaneStandingText(i + 1) + "\n" + record.strTimeText + " " + record.strName;
        const int nId = MainLaneIds(i).nRecord;
        if (pSurface->GetText(nId) == strText) continue;
        pSurface->SetSizing(nId, 2, 14);
        pSurface->SetText(nId, strText);
    }
}

void CScoreBoardDlgLogic::UpdateAllScoreBoardHeadings()
{
    // Forwards to the services when set; otherwise it does nothing.
    if (m_pServices) m_pServices->UpdateAllScoreBoardHeadings();
}
