// What the link's current role and the coordination mode allow, and the
// start-synchronisation state of this copy.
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

class CSyncState
{
public:
    enum : std::int32_t { eNotReady = 0, eReady = 1, eGranted = 2 };

    static CSyncState* GetInstance();
    static void DestroyInstance();

    bool IsReady() const { return m_nState == eReady; }
    bool IsGranted() const { return m_nState == eGranted; }
    std::int32_t GetState() const { return m_nState; }

    // Each does nothing when the state already has its target; otherwise it
    // stores the state and, for each side of the link that runs, posts the
    // notice and writes a line to the link log.
    void SetReady();  // eCMD_SYNC_READY
    void Grant();     // eCMD_SYNC_NOTREADY: no longer waiting
    void Reset();     // eCMD_SYNC_NOTREADY

private:
    CSyncState() = default;
    void Move(std::int32_t nState, std::int32_t eCmd, const char* pszWhat);
    std::int32_t m_nState = eNotReady;
};
