// The process-wide background upload queue as the engine sees it until web
// publishing exists: created on first use and deleted by the engine at the
// end. Its worker will hold the engine lock (CEngine::Lock) while it
// transfers an item.
#pragma once

#include <atomic>

class CFTPProcessor
{
public:
    static CFTPProcessor* GetInstance();
    // The queue when it exists, else null (never creates it).
    static CFTPProcessor* PeekInstance() { return s_pInstance.load(); }
    static void DestroyInstance();
    virtual ~CFTPProcessor() = default;

private:
    CFTPProcessor() = default;
    static std::atomic<CFTPProcessor*> s_pInstance;
};
