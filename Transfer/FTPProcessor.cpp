#include "FTPProcessor.h"

#include <mutex>

std::atomic<CFTPProcessor*> CFTPProcessor::s_pInstance{nullptr};

namespace {
std::mutex g_instanceLock;
}

CFTPProcessor* CFTPProcessor::GetInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (!s_pInstance.load()) s_pInstance.store(new CFTPProcessor());
    return s_pInstance.load();
}

void CFTPProcessor::DestroyInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    delete s_pInstance.exchange(nullptr);
}
