// A club evening in the program's main window, as the race director runs it:
// a heat race of named drivers over the program's own formats, a lap timer
// on a serial port (a pseudo-terminal plays it) and a hand-stepped race
// clock, each lane lapping at a pace of its own; the class's track records
// on the lanes. The pictures a software centre shows of the program are made
// from it.
#pragma once

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Include/LargeField.h"
#include "MainWindowFixture.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "PtyDevice.h"
#include "SimulatorTick.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CClubEveningFixture : public CMainWindowFixture
{
protected:
    CClubEveningFixture() : CMainWindowFixture(nullptr) {}

    // The drivers of the evening, two heats of a lane each.
    static std::string DriverName(int nEntry)
    {
        static const char* const kNames[] = {"Anna Lindqvist", "Ben Carter",  "Chiara Rossi", "Dev Patel",
                                             "Emil Novak",     "Fiona Walsh", "Gus Moreau",   "Hana Sato",
                                             "Ivo Petrov",     "Jade Okafor", "Kai Berger",   "Lena Fischer",
                                             "Marco Silva",    "Nora Haddad", "Oscar Dahl",   "Pia Jensen"};
        return kNames[nEntry % 16];
    }

    // The main window over the evening of nLanes lanes: 2 x nLanes drivers in
    // two heats, stints of nStintSeconds, the class's track records. Shown,
    // not yet started.
    CBrexovantDlg& OpenClubEvening(int nLanes, int nStintSeconds = 180)
    {
        std::string strEntries = "[EntryList]\r\nNoOfEntries=" + std::to_string(2 * nLanes) + "\r\n";
        for (int i = 0; i < 2 * nLanes; ++i) {
            char szIndex[16];
            std::snprintf(szIndex, sizeof szIndex, "%03d", i);
            strEntries += std::string("Driver") + szIndex + "=" + DriverName(i) + "\r\nHeat" + szIndex + "=" +
                          std::to_string(i / nLanes + 1) + "\r\nLane" + szIndex + "=" + std::to_string(i % nLanes + 1) +
                          "\r\n";
        }
        WriteBytes(m_data.File("BrexovantEntry.ini"), strEntries);
        std::string strRecords = "[Records]\r\n";
        for (int i = 1; i <= nLanes; ++i) {
            const std::string strKey = "GT_T" + std::to_string(i) + "_G1_1Lap_";
            // Held by other members of the club, a little faster than this evening's laps.
            char szRecord[64];
            std::snprintf(szRecord, sizeof szRecord, "Date=%02d/%02d/25\r\n", 10 + i, i);
            strRecords += strKey + "Name=" + DriverName(16 - i) + "\r\n" + strKey + szRecord;
            std::snprintf(szRecord, sizeof szRecord, "Time=%.3f\r\n", 3.901 + 0.009 * i);
            strRecords += strKey + szRecord;
        }
        WriteBytes(m_data.File("BrexovantRecords.ini"), strRecords);
        std::string strIni = "FirstTime=1\r\nAutoConvertStep=2\r\n[TrkSetup]\r\nRacewayName=Brookside Raceway\r\n"
                             "NumberOfLanes=" +
                             std::to_string(nLanes) + "\r\n";
        // Each driver moves a lane on at every stint, the last lane's to lane 1.
        strIni += "LaneRotation" + std::to_string(nLanes) + "=1\r\n";
        strIni += "[Options]\r\nRaceType=Heat race\r\nEvent=Thursday Club Night\r\nRaceClass=GT\r\nStintTime=" +
                  std::to_string(nStintSeconds) + "\r\nIntermission=0\r\nStartSound=4\r\nMinLapTime=2\r\n";
        m_pDevice = std::make_unique<CPtyDevice>();
        EXPECT_TRUE(m_pDevice->IsValid());
        m_pDevice->nAckTicks = DeviceTicks();
        m_pDevice->StartAnswering("> ChronzetII - 2.3\n");
        Open("[PgmSetup]\r\nCOM_A=" + m_pDevice->SlavePath() + "\r\n" + strIni);
        EXPECT_TRUE(WaitUntil([] { return CChronzet::GetInstance()->IsReading(); }, 8000, PumpEvents));
        // The lap timer is this evening's device; else the failure says why
        // its port was not opened and what the window holds instead.
        EXPECT_EQ(m_pDevice->NotOpenedBy(), "") << CChronzet::FailureLines(CChronzet::GetInstance()->ConnectFailures());
        EXPECT_FALSE(m_pDlg->Engine().bSimulation) << "the lap timer's port could not be opened";
        return *m_pDlg;
    }

    // The lap timer's clock: its ticks (milliseconds) at the race time driven so far.
    uint32_t DeviceTicks() const { return 10000 + static_cast<uint32_t>(m_dRaceTime * 1000.0 + 0.5); }

    // A lap of the driver of entry nEntry on lane nLane: a pace of the
    // driver's own, each driver a little faster on some lanes than on
    // others, and a little off at each lap.
    static double LapTime(int nEntry, int nLane, int nLap)
    {
        static const double kPace[] = {4.212, 4.387, 4.105, 4.530, 4.298, 4.641, 4.455, 4.180,
                                       4.333, 4.266, 4.502, 4.147, 4.420, 4.589, 4.238, 4.361};
        static const double kLane[] = {0.012, -0.021, 0.034, 0.0, -0.008, 0.027, -0.015, 0.019};
        return kPace[std::max(nEntry, 0) % 16] + kLane[(nLane + 3 * nEntry) % 8] +
               ((nLap * 37 + nEntry * 11) % 23) / 100.0;
    }

    // The race clock moves on by nMs, the window taking up what comes meanwhile.
    void Step(uint32_t nMs)
    {
        StepClockPumpingGuiCalls(*m_pClock, m_pDlg->Engine(), nMs);
        PumpEvents();
    }

    // The lane fields' rolling figures come to rest, as a picture wants them.
    void SettleDisplay()
    {
        EXPECT_TRUE(WaitUntil(
            [&] {
                const QList<CLargeField*> fields = m_pDlg->findChildren<CLargeField*>();
                return std::none_of(fields.begin(), fields.end(), [](CLargeField* p) { return p->IsAnimating(); });
            },
            5000, PumpEvents));
    }

    // Start, as the director presses it.
    void PressStart()
    {
        m_prompt.CloseMessageWindows();
        QAbstractButton* pStart = m_pDlg->Controls().ItemAs<QAbstractButton>(IDC_START);
        ASSERT_TRUE(pStart && pStart->isEnabled());
        // The power comes on now, by the lap timer's clock.
        m_pDevice->nAckTicks = DeviceTicks();
        pStart->click();
        ASSERT_TRUE(WaitUntil([&] { return m_pDlg->Engine().GetRaceState() == eRaceStateRacing; }, 5000, PumpEvents));
    }

    // The stint now racing, for dSeconds of race time: every counting lane
    // passes at its own pace, each passing taken up by the window.
    void DriveFor(double dSeconds)
    {
        CEngine& engine = m_pDlg->Engine();
        const int nLanes = static_cast<int>(g_pSettings->NumberOfLanes.Get());
        constexpr double kNever = 1e9;
        std::vector<double> next(static_cast<size_t>(nLanes), kNever);
        std::vector<int> laps(static_cast<size_t>(nLanes), 0);
        for (int i = 0; i < nLanes; ++i)
            if (engine.GetLane(i).bCounting)
                next[static_cast<size_t>(i)] = m_dRaceTime + LapTime(engine.GetLane(i).nEntry, i, 0);
        const double dEnd = m_dRaceTime + dSeconds;
        for (;;) {
            const auto it = std::min_element(next.begin(), next.end());
            if (*it > dEnd) break;
            const int nLane = static_cast<int>(it - next.begin());
            const uint32_t nMs = static_cast<uint32_t>((*it - m_dRaceTime) * 1000.0 + 0.5);
            if (nMs > 0) Step(nMs);
            m_dRaceTime += nMs / 1000.0;
            if (engine.GetRaceState() != eRaceStateRacing) break;
            const double dBefore = engine.GetLane(nLane).dStintLaps;
            EXPECT_TRUE(m_pDevice->Send(CPtyDevice::Report(static_cast<char>('1' + nLane), DeviceTicks())));
            EXPECT_TRUE(WaitUntil([&] { return engine.GetLane(nLane).dStintLaps != dBefore; }, 5000, PumpEvents))
                << "lane " << nLane + 1;
            *it += LapTime(engine.GetLane(nLane).nEntry, nLane, ++laps[static_cast<size_t>(nLane)]);
        }
    }

    // The heat on display driven to its end as the director runs it: each
    // stint raced for its whole time and run out, the next one started while
    // the window offers Start, until the next heat is lined up.
    void DriveHeat()
    {
        CEngine& engine = m_pDlg->Engine();
        const long nHeat = g_pSettings->Heat.Get();
        QAbstractButton* pStart = m_pDlg->Controls().ItemAs<QAbstractButton>(IDC_START);
        for (int nGuard = 0; nGuard < 200 && g_pSettings->Heat.Get() == nHeat && !HasFailure(); ++nGuard) {
            if (engine.GetRaceState() == eRaceStateRacing) {
                DriveFor(CWatch::GetInstance()->GetRemainingTime());
                RunOut();
            } else if (pStart && pStart->isEnabled()) {
                PressStart();
            } else {
                Step(1000);
                m_dRaceTime += 1.0;
            }
        }
        EXPECT_NE(g_pSettings->Heat.Get(), nHeat)
            << "state " << engine.GetRaceState() << " stint " << g_pSettings->Stint.Get() << " start "
            << (pStart && pStart->isEnabled());
        // The last stint of the heat offers the correction of each driver's
        // last lap by the zones passed: the director looks and leaves it.
        if (m_pDlg->Controls().ItemAs<QWidget>(IDC_ZONE_CORRECTION)->isVisible()) {
            auto* pZone = m_pDlg->Controls().ItemAs<QAbstractButton>(IDC_ZONE_CORRECTION);
            pZone->click();
            EXPECT_TRUE(WaitUntil([&] { return !pZone->text().isEmpty(); }, 5000, PumpEvents));
        }
    }

    // The stint runs out: its race time ends (the window's tick starts the
    // run-out), the two seconds of run-out pass, the stint is over.
    void RunOut()
    {
        CEngine& engine = m_pDlg->Engine();
        const uint32_t nLeft =
            static_cast<uint32_t>(std::max(0.0, CWatch::GetInstance()->GetRemainingTime()) * 1000.0) + 1;
        Step(nLeft);
        EXPECT_TRUE(WaitUntil([&] { return engine.GetRaceState() != eRaceStateRacing; }, 5000, PumpEvents));
        // The run-out, and the time a report of its last moment may take to the port.
        const uint32_t nRunOut = 2001 + REPORT_TRANSIT_MS;
        Step(nRunOut);
        m_dRaceTime += (nLeft + nRunOut) / 1000.0;
        EXPECT_TRUE(WaitUntil(
            [&] { return engine.GetRaceState() != eRaceStateRacing && engine.GetRaceState() != eRaceStateRunOut; },
            5000, PumpEvents))
            << engine.GetRaceState();
    }

    std::unique_ptr<CPtyDevice> m_pDevice;
    CManualMillisecondTimer* m_pClock = nullptr;
    CScopedHook<CMillisecondTimerFactoryHook> m_manualClock{[this] {
        auto p = std::make_unique<CManualMillisecondTimer>();
        m_pClock = p.get();
        return p;
    }};
    // Race time driven so far, in seconds.
    double m_dRaceTime = 0.0;
};
