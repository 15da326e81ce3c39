// What the link's current role and the coordination mode allow.
#pragma once

#include <cstdint>

// Coordination modes of linked copies (ScoreBoard/CoordinationMode).
enum ECoordinationMode : long {
    eCOORDINATION_INDEPENDENT = 0,   // chat only: each track keeps its own race, entry list and setup
    eCOORDINATION_REMOTE_RACE = 1,   // one race over remote locations
    eCOORDINATION_TRACK_ROTATION = 2,
    eCOORDINATION_VIRTUAL_LANES = 3,
};

class CLinkRole
{
public:
    static CLinkRole* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CLinkRole* PeekInstance();
    static void DestroyInstance();

    bool IsLinkActive();          // the link server or client runs
    bool IsConvertToPoints();     // active and WEBConvertToPoints on
    bool IsVirtualLanes();        // mode 3 and active
    bool IsVirtualLanesServer();  // mode 3 and the server runs
    bool IsMultiTrack();          // active and mode 2 or 3
    bool IsSharedScoreboard();    // active and mode 1, 2 or 3
    bool IsSyncedStart();         // as IsSharedScoreboard
    bool IsTrackRotation();       // mode 2 and active

private:
    CLinkRole() = default;
};
