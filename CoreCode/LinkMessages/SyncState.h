// The start-synchronisation state of this copy of the program among linked
// copies.
#pragma once

#include <cstdint>

class CSyncState
{
public:
    enum : std::int32_t { eNotReady = 0, eReady = 1, eGranted = 2 };

    static CSyncState* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CSyncState* PeekInstance();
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
