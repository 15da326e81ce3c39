// A private folder for a fuzz target's files, ending with '/', in memory
// where the system offers such a folder (BREXOVANT_MEMORY_DIR, else /dev/shm) (the code under test syncs its files
// to disk, which on a disk would slow every input down), removed when the
// target ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

inline std::string FuzzTempDir(const std::string& strName)
{
    struct structMade
    {
        ~structMade()
        {
            std::error_code ec;
            for (const std::string& strDir : dirs) std::filesystem::remove_all(strDir, ec);
        }
        std::vector<std::string> dirs;
    };
    static structMade s_made;
    // The test command names a folder in memory of its run, removed as the
    // run ends: a target that crashed leaves nothing behind.
    const char* pszMemory = std::getenv("BREXOVANT_MEMORY_DIR");
    const char* pszTemp = std::getenv("TMPDIR");
    const std::string strTemp = pszTemp && *pszTemp ? std::string(pszTemp) + "/" : std::string("/tmp/");
    const std::string strBase = pszMemory && *pszMemory           ? std::string(pszMemory) + "/"
                                : ::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm/")
                                                                  : strTemp;
    std::string strTemplate = strBase + strName + "_XXXXXX";
    const char* pszDir = ::mkdtemp(strTemplate.data());
    if (!pszDir) return strTemp;
    s_made.dirs.push_back(pszDir);
    return std::string(pszDir) + "/";
}
