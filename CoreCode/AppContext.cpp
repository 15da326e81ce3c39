/*
 * Gives the rest of the program one shared context: the object installed through SetAppContext, or
 * else a default that is built on first use. The default keeps a data folder and answers version,
 * program-path and early-text requests. The installed pointer is atomic, so swapping it needs no
 * lock. Passing null to SetAppContext returns callers to the default.
 */
#include "AppContext.h"

#include "BuildConfig.h"
#include "PathUtil.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {
std::atomic<IAppContext*> g_pContext{nullptr};

CDefaultAppContext& DefaultContext()
{
    static CDefaultAppContext s_context;
    return s_context;
}
}  // namespace

CDefaultAppContext::CDefaultAppContext(std::string strDataPath)
    : m_strDataPath(strDataPath.empty() ? DefaultDataPath() : WithTrailingSlash(strDataPath))
{
}

std::string CDefaultAppContext::DefaultDataPath()
{
    const char* pszHome = std::getenv("HOME");
    // A HOME that is unset or empty falls back to "/tmp", which gives "/tmp/Brexovant/".
    std::string strHome = (pszHome && *pszHome) ? pszHome : "/tmp";
    return WithTrailingSlash(strHome) + "Brexovant/";
}

std::string CDefaultAppContext::GetProgramPath()
{
    return ProgramResourcePath();
}

std::string CDefaultAppContext::GetVersion()
{
    return BREXOVANT_VERSION_TEXT;
}

std::string CDefaultAppContext::GetText(int nNumber)
{
    // The texts the foundation shows before the dictionary is loaded.
    switch (nNumber) {
    case 242: return "Unable to generate the work file";
    case 738: return "(Have you started the program twice?)";
    case 806: return "Unable to find the";
    case 807: return "model in the";
    case 808: return "folder.";
    // Any other number gives the empty text, including every text the dictionary would supply
    // later.
    default: return std::string();
    }
}

IAppContext& AppContext()
{
    IAppContext* p = g_pContext.load();
    // The default is a function-local static, so it is constructed once, on the first call that
    // finds no installed context.
    return p ? *p : DefaultContext();
}

void SetAppContext(IAppContext* pContext)
{
    g_pContext.store(pContext);
}
