/*
 * Builds the default context from the environment. The data folder is fixed at construction, the
 * resource folder and version come from the build, and texts come from the loaded dictionary once
 * one exists.
 */
#include "CoreCode/Foundation/Program/AppContext.h"

#include "BuildConfig.h"
#include "CoreCode/Foundation/Texts/DefaultTexts.h"
#include "CoreCode/Foundation/Texts/LoadedTexts.h"
#include "Platform/Files/PathUtil.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unistd.h>

// An empty path selects the default folder; any other path gets a trailing '/' so that file names
// can be appended directly.
CDefaultAppContext::CDefaultAppContext(std::string strDataPath)
    : m_strDataPath(strDataPath.empty() ? DefaultDataPath() : WithTrailingSlash(strDataPath))
{
}

std::string CDefaultAppContext::DefaultDataPath()
{
    const char* pszHome = std::getenv("HOME");
    // When HOME is unset or empty, the data folder becomes "/tmp/Brexovant/".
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
    // The loaded dictionary when there is one; before that the built-in English.
    if (const ILoadedTexts* pDictionary = CLoadedTextsSeam::Peek()) return pDictionary->Get(nNumber);
    // Peek does not create a dictionary, so before loading, the texts are the built-in ones.
    return DefaultText(nNumber);
}
