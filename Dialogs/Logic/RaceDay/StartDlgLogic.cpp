/*
 * Drives the start-light dialog. PrepareStart reads the start mode, picks a sound set and, in
 * jump-start mode, arms the engine's lanes. StartDialogGo then runs the modal window, unless the
 * mode needs no dialog. OnTimer is a step machine driven by the view's one-shot timer. Steps 0 to
 * 8 light the three lights with their sounds and give go; steps 9 and 10 give go at once. Each
 * step sets the delay to the next. Lane flags in the engine and the timing link's counting and
 * start-watch flags are shared with the rest of the race code. Each path ends the dialog with 1.
 */
#include "Dialogs/Logic/RaceDay/StartDlgLogic.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceControl/StartSequence.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"
#include "Platform/TimeAndThreads/RandomSource.h"
#include "RaceManagers/RaceManagerBase.h"

#include <algorithm>
#include <cmath>

// One row per sound set, as chosen by SoundSetFor: three slots for the lights, then go. QueueSound
// skips empty entries, so the last row stays silent until go.
const char* const CStartDlgLogic::SOUND_SETS[START_SOUND_SETS][4] = {
    {"Start3.wav", "Start2.wav", "Start1.wav", "StartGo.wav"},
    {"..\\Common\\StartBeep.wav", "..\\Common\\StartBeep.wav", "..\\Common\\StartBeep.wav",
     "..\\Common\\StartBeepGo.wav"},
    {"..\\Common\\Silence.wav", "..\\Common\\Silence.wav", "..\\Common\\Silence.wav", "..\\Common\\Silence.wav"},
    {"Start3.wav", "Start2.wav", "Start1.wav", "StartFun.wav"},
    {"Start3.wav", "Start2.wav", "Start1.wav", "StartPower.wav"},
    {"", "", "", "StartReadyGo.wav"},
};

namespace {
int Draw1000()
{
    // Reduced modulo 1000 and used as a per-mille chance, for example r < 300 for 30 %.
    return RandomSource().Next() % 1000;
}

void SetCountLaps(unsigned char n)
{
    // Acts only when PeekInstance returns a link; otherwise nothing is set.
    if (CChronzet* pLink = CChronzet::PeekInstance()) pLink->bCountLaps = n;
}

void SetStartWatch(unsigned char n)
{
    if (CChronzet* pLink = CChronzet::PeekInstance()) pLink->bStartWatch = n;
}

void WaitIdle()
{
    LapServices().WaitAnnouncerIdle();
}
}  // namespace

int structStartLightGeometry::LightX(int i) const
{
    // Example: with diameter 27, lights 0, 1 and 2 start at x = 0, 40 (floor of 40.5) and 81.
    return static_cast<int>(std::floor(i * 1.5 * dDiameter));
}

structStartLightGeometry CStartDlgLogic::Geometry(int nWidth, int nHeight)
{
    structStartLightGeometry g;
    // Scales the 287x29 design to the tighter of the two sides. Example: 574x58 gives scale 2,
    // diameter 54 and pen width 4.
    g.dScale = std::min(nWidth / 287.0, nHeight / 29.0);
    g.dDiameter = g.dScale * 27;
    g.nPenWidth = std::max(1, static_cast<int>(g.dScale * 2));
    g.nMargin = 3;
    return g;
}

// Modes 1, 2 and 5 fix the set. Mode 3 with an active track call takes set 5 and asks for go at
// once. Every other case draws: r below 300 gives set 4, 300 to 349 gives set 3, and the rest give
// set 0.
int CStartDlgLogic::SoundSetFor(int nMode, bool bTrackCall, int r, bool& bAtOnce)
{
    bAtOnce = false;
    switch (nMode) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 5:
        return 0;
    case 3:
        if (bTrackCall) {
            bAtOnce = true;
            return 5;
        }
        break;
    default:
        break;
    }
    if (r < 300) return 4;
    if (r < 350) return 3;
    return 0;
}

void CStartDlgLogic::SetupSoundSelection()
{
    const int r = Draw1000();
    bool bAtOnce = false;
    m_nSoundSet = SoundSetFor(m_nMode, TrackCallControl().IsActive(), r, bAtOnce);
    // Step 9 skips the lights and goes straight to go.
    if (bAtOnce) m_nStep = 9;
}

bool CStartDlgLogic::PrepareStart(bool bResume)
{
    TRACE_ENTER();
    m_nMode = g_pSettings ? static_cast<int>(g_pSettings->StartSound.Get()) : 0;
    // The step is reset before the sound set is chosen, because that choice may move it to 9.
    m_nStep = 0;
    SetupSoundSelection();
    m_bJumpStartDetection = false;
    m_bArmLanesAtGo = true;
    CEngine* pEngine = g_pEngine;
    // A resumed start leaves the start flags and lane flags as they are.
    if (!bResume && pEngine) {
        CNoLightsStartSequence::ClearStartFlags();
        CRaceManagerBase* pManager = pEngine->GetRaceManager();
        if (m_nMode == 5 && pManager && pManager->SupportsJumpStartDetection()) {
            if (g_pSettings && (g_pSettings->Stint.Get() == 1 || g_pSettings->ChallengeMode.Get()))
                m_bJumpStartDetection = true;
            CNoLightsStartSequence::ArmLanes();
            // The cars wait behind their sensors, the lanes counting from the
            // first light: a car's first passing starts its timing and does
            // not count as a lap. In the other starts the power comes on at
            // go and the first passing is a lap from the power-on.
            for (int i = 0; i < 8; ++i) {
                structLane& r = pEngine->m_lanes[i];
                // With detection every lane skips its first passing. Without it, only lanes whose
                // entry has no time raced yet skip it.
                if (m_bJumpStartDetection || CEntryList::GetInstance()->GetTimeRacedValue(r.nEntry) == 0)
                    r.bSkipNextHit = 1;
            }
        }
    }
    // Mode 4 shows no window: the lanes are armed, and false makes StartDialogGo return before the
    // modal run.
    if (m_nMode == 4) {
        CNoLightsStartSequence::ArmLanes();
        return false;
    }
    return true;
}

void CStartDlgLogic::StartDialogGo(bool bResume, const std::function<int(CStartDlgLogic&)>& runModal)
{
    if (!PrepareStart(bResume)) return;
    // Without a runner the result is 0, so it is traced as unexpected.
    const int nResult = runModal ? runModal(*this) : 0;
    // A note for the developer, not an event of the race: the trace, not the history.
    if (nResult != 1) TraceLine(CUtil::FormatC("StartDlg: Unexpected returncode from StartDlg::DoModal()=%d", nResult));
}

void CStartDlgLogic::OnInitDialog(IStartDlgView& view)
{
    m_nBasePeriod = START_BASE_PERIOD;
    // The first tick comes after 10 ms and runs step 0.
    view.SetStepTimer(10);
}

void CStartDlgLogic::SetLight(IStartDlgView& view, int i, COLORREF clr)
{
    // The stored colour is what the view's redraw paints.
    m_clrLights[i] = clr;
    view.Redraw();
}

void CStartDlgLogic::QueueSound(int nSlot)
{
    const char* pszSound = SOUND_SETS[m_nSoundSet][nSlot];
    if (*pszSound) AnnouncerQueue().Add(pszSound);
}

void CStartDlgLogic::JumpStartDetection()
{
    // Called on every step from 2 to 8, so a lane that crosses at any point before go is switched
    // off.
    if (!m_bJumpStartDetection) return;
    CEngine* pEngine = g_pEngine;
    if (!pEngine) return;
    for (int i = 0; i < 8; ++i) {
        structLane& r = pEngine->m_lanes[i];
        if (!r.bHitSeen) continue;
        // Crossed its sensor before go: out of this race.
        CPowerRelay::GetInstance()->LaneOff(i);
        r.bCounting = 0;
    }
}

void CStartDlgLogic::ClearCarParkedOnSensor(IStartDlgView& view)
{
    CEngine* pEngine = g_pEngine;
    if (!pEngine) return;
    for (;;) {
        view.Wait(100);
        bool bHit = false;
        for (int i = 0; i < 8; ++i) bHit = bHit || pEngine->m_lanes[i].bHitSeen;
        if (!bHit) return;
        // The message blocks until it is confirmed. The hits are then cleared and the loop looks
        // again after 100 ms; it ends only when a whole wait passes with no hit.
        BxMessageBox(CDictionary::GetInstance()->Get(619), MB_OK);
        for (int i = 0; i < 8; ++i) pEngine->m_lanes[i].bHitSeen = 0;
    }
}

void CStartDlgLogic::OnTimer(IStartDlgView& view)
{
    TRACE_ENTER();
    const int r = Draw1000();
    const int p = m_nBasePeriod;
    CEngine* pEngine = g_pEngine;
    switch (m_nStep) {
    case 0: {
        for (int i = 0; i < START_LIGHTS; ++i) m_clrLights[i] = CLR_LIGHT_OFF;
        view.Redraw();
        // In modes 0 and 5 there is a 30 % chance of the announcement. With it, the first light
        // waits a full base period; without it, 400 ms.
        const bool bHereWeGo = (m_nMode == 0 || m_nMode == 5) && r < 300;
        if (bHereWeGo) AnnouncerQueue().Add("HereWeGo.wav");
        m_nStep = 1;
        view.SetStepTimer(bHereWeGo ? p : 400);
        break;
    }
    case 1:
        // Each light first waits for the announcer to go quiet, so a long sound pushes the light
        // past its timer.
        WaitIdle();
        QueueSound(0);
        SetLight(view, 0, LitColour());
        if (m_bJumpStartDetection && pEngine) {
            // A car standing on its sensor must be seen: the link reports
            // frames as hits only while it counts laps under the start watch.
            SetCountLaps(1);
            SetStartWatch(1);
            ClearCarParkedOnSensor(view);
            // A frame during the check cleared its lane's skip flag.
            for (int i = 0; i < 8; ++i) pEngine->m_lanes[i].bSkipNextHit = 1;
            SetCountLaps(1);
            SetStartWatch(1);
            for (int i = 0; i < 8; ++i) {
                const structLane& rLane = pEngine->m_lanes[i];
                // In jump-start mode, lanes still counting and not serving a stop-and-go get power
                // from the first light on.
                if (rLane.bCounting && !rLane.bStopAndGo) CPowerRelay::GetInstance()->LaneOn(i, false);
            }
        }
        m_nStep = 2;
        // Each light comes two half periods after the one before: at steps 1, 3 and 5.
        view.SetStepTimer(p / 2);
        break;
    case 2:
    case 4:
        JumpStartDetection();
        ++m_nStep;
        view.SetStepTimer(p / 2);
        break;
    case 3:
    case 5:
        JumpStartDetection();
        WaitIdle();
        QueueSound(m_nStep == 3 ? 1 : 2);
        SetLight(view, m_nStep == 3 ? 1 : 2, LitColour());
        ++m_nStep;
        view.SetStepTimer(p / 2);
        break;
    case 6:
        JumpStartDetection();
        m_nStep = 7;
        // With detection, go comes a random 0 to 499 ms later than the lights' rhythm.
        view.SetStepTimer(p / 2 + (m_bJumpStartDetection ? r % 500 : 0));
        break;
    case 7:
        JumpStartDetection();
        WaitIdle();
        QueueSound(3);
        m_nStep = 8;
        view.SetStepTimer(100);
        break;
    case 8:
        // In jump-start mode the start watch is switched off and the lanes get one last check.
        // Their counting flags are not reset here.
        if (m_bJumpStartDetection) {
            SetStartWatch(0);
            JumpStartDetection();
            view.EndDialog(1);
        } else {
            if (m_bArmLanesAtGo && pEngine) {
                CRaceManagerBase* pManager = pEngine->GetRaceManager();
                for (int i = 0; i < 8; ++i)
                    pEngine->m_lanes[i].bCounting = pManager && pManager->IsLaneInUse(i) ? 1 : 0;
                SetCountLaps(1);
            }
            WaitIdle();
            view.EndDialog(1);
        }
        break;
    case 9:
        WaitIdle();
        // At once: all lights turn yellow together with the go sound.
        for (int i = 0; i < START_LIGHTS; ++i) m_clrLights[i] = CLR_LIGHT_YELLOW;
        view.Redraw();
        QueueSound(3);
        m_nStep = 10;
        view.SetStepTimer(100);
        break;
    case 10:
        WaitIdle();
        // The dialog ends only after the go sound has finished.
        view.EndDialog(1);
        break;
    default:
        break;
    }
}

const structDlgTemplate& StartDlgTemplate()
{
    // No controls; the 287x29 size matches the design size Geometry scales from.
    static const structDlgTemplate s_template{287, 29, {}};
    return s_template;
}
