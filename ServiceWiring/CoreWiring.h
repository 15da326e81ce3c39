// The core's composition root: it makes the engine and the services around
// it, connects the seams that reach them, and ends them all in one order. The
// program's wiring (Dialogs/MainWindow/ProgramWiring.h) builds the main
// window, which owns one of these; a test builds one over a data folder of
// its own.
//
// The order, made: the program's race formats into the race-format factory;
// the engine (folders, trace ring, settings store, lane records); the lap and
// track-call seams, the link log and the link; the history log, whose lap
// lines go to the phones; the race position the settings keep; the track
// records, the dictionary and the announcer; the QR hand-over; the phone
// server. Ended: the settings file flushed; every thread stopped (the race
// clock first, which may call anything, then the simulation feeder, the
// lap-timer link, the instance link, the upload queue, the phone server and
// the QR hand-over); every service deleted in the order DestroyServices
// keeps; last the engine with its race format, the settings store and the
// trace ring.
#pragma once

#include "Network/Phones/PhoneServerHost.h"
#include "ServiceWiring/PartsLapServices.h"

#include <memory>
#include <string>
#include <vector>

class CEngine;

class CCoreWiring : public IPhoneServerHost
{
public:
    // argv-style command line; "path=FOLDER" replaces the data folder.
    explicit CCoreWiring(const std::vector<std::string>& vecArgs = {});
    ~CCoreWiring() override;
    CCoreWiring(const CCoreWiring&) = delete;
    CCoreWiring& operator=(const CCoreWiring&) = delete;

    CEngine& Engine() { return *m_pEngine; }

    // IPhoneServerHost: the personal communication server.
    IPhoneServer* GetPhoneServer() override { return m_pPhoneServer; }
    void StartStopCommunicationServer(bool bOn) override;

    // Stops every thread the services run, each waited for: the race
    // clock, the simulation feeder and the lap-timer link (the engine's
    // order), the link client and server, the upload queue. Safe twice, and
    // without an engine.
    static void StopServiceThreads();
    // Deletes every service in the shut-down order: the announcer first,
    // then the link, the formats' helpers, the entry list, the history ...
    // (the settings store and the trace ring stay, with the engine). Each
    // service's threads must have been stopped first.
    static void DestroyServices();

    // One step of the shut-down: a service deleted (and taken out of the
    // seams it stood behind), and whether it exists now.
    struct structShutDownStep
    {
        const char* szService;
        void (*fnDelete)();
        bool (*fnExists)();
        // Why it comes where it does, where its place matters (empty: any
        // place after the threads stopped would do).
        const char* szWhy = "";
    };
    // The steps DestroyServices takes, first to last. Why each comes where it
    // does is written beside it (CoreWiring.cpp).
    static const std::vector<structShutDownStep>& ShutDownSteps();

private:
    std::unique_ptr<CEngine> m_pEngine;
    CPartsLapServices m_lapServices;
    IPhoneServer* m_pPhoneServer = nullptr;
};
