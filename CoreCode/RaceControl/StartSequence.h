// The start sequence as the engine and the track call see it: the start
// lights with their sounds, which arm the lanes at go. The start-light window
// installs itself here; until it does (and in a program without windows) the
// default starts without lights: the lanes in use are armed at once.
#pragma once

#include "Platform/Processes/ProcessService.h"

class IStartSequence
{
public:
    virtual ~IStartSequence() = default;
    // Start lights can be shown (the main window is visible).
    virtual bool CanShowLights() = 0;
    // The whole start, returning when the lights are out: a new start
    // (bResume false) first clears every lane's start flags; at go each
    // lane's bCounting is set from the race format's lane-in-use answer and
    // the lap timer counts laps again.
    virtual void StartDialogGo(bool bResume) = 0;
};

// The start without lights or sounds.
class CNoLightsStartSequence : public IStartSequence
{
public:
    bool CanShowLights() override { return false; }
    void StartDialogGo(bool bResume) override;
    // Every lane: hit and skip flags cleared, bCounting from the race
    // format's lane-in-use answer; then the lap timer counts laps.
    static void ArmLanes();
    // A new start: every lane's hit, skip, counting and stop-and-go flags
    // cleared, and the lap timer stops counting laps.
    static void ClearStartFlags();
};

// The process-wide sequence (never null: the start without lights until one
// is installed).
class CStartSequenceSeam : public CProcessService<CStartSequenceSeam, IStartSequence, CNoLightsStartSequence>
{
public:
    static constexpr const char* kName = "StartSequence";
};
inline IStartSequence& StartSequence() { return CStartSequenceSeam::Get(); }
