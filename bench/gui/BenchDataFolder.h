// A fresh data folder for one window benchmark, with a settings file that
// names no lap timer; removed again at the end.
#pragma once

#include "bench/BenchTemp.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class CDataFolder
{
public:
    CDataFolder()
    {
        std::string strDirTemplate = BenchTempTemplate("brexovant-bench-XXXXXX");
        char* szDir = strDirTemplate.data();
        if (::mkdtemp(szDir)) m_strPath = std::string(szDir) + "/";
        if (FILE* pFile = std::fopen((m_strPath + "Brexovant.ini").c_str(), "wb")) {
            std::fputs("[PgmSetup]\r\nCOM_A=(None)\r\n", pFile);
            std::fclose(pFile);
        }
    }
    ~CDataFolder()
    {
        std::error_code ec;
        if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, ec);
    }
    CDataFolder(const CDataFolder&) = delete;
    CDataFolder& operator=(const CDataFolder&) = delete;
    std::vector<std::string> Args() const { return {"brexovant", "path=" + m_strPath}; }
    bool IsValid() const { return !m_strPath.empty(); }

private:
    std::string m_strPath;
};
