// A temporary data folder with a settings store over its Brexovant.ini for
// one benchmark; the services made over it (entry list, statistics) and the
// folder are gone again at the end.
#pragma once

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Platform/Files/IniFile.h"
#include "bench/BenchTemp.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// A new empty folder below /tmp for one benchmark, with its trailing '/'
// ("/tmp/" when none can be made).
inline std::string MakeBenchTempFolder()
{
    std::string strTemplateTemplate = BenchTempTemplate("brexovant-bench-XXXXXX");
    char* szTemplate = strTemplateTemplate.data();
    const char* pszDir = ::mkdtemp(szTemplate);
    return std::string(pszDir ? pszDir : "/tmp") + "/";
}

class CBenchFolder
{
public:
    CBenchFolder()
    {
        m_strPath = MakeBenchTempFolder();
        m_pContext = new CDefaultAppContext(m_strPath);
        m_contextInstalled.emplace(m_pContext);
        g_pSettings = new CProgramSettings(m_pContext->GetIniFileName());
    }
    ~CBenchFolder()
    {
        CEntryList::DestroyInstance();
        CStatistics::DestroyInstance();
        delete g_pSettings;
        g_pSettings = nullptr;
        m_contextInstalled.reset();
        delete m_pContext;
        IniForgetCache();
        std::error_code ec;
        std::filesystem::remove_all(m_strPath, ec);
    }
    CBenchFolder(const CBenchFolder&) = delete;
    CBenchFolder& operator=(const CBenchFolder&) = delete;

    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
    CDefaultAppContext* m_pContext = nullptr;
    std::optional<CScopedService<CAppContextSeam>> m_contextInstalled;
};
