// Where the benchmarks make their folders: below TMPDIR, else /tmp; and the
// ones that must lie in memory below BREXOVANT_MEMORY_DIR, else /dev/shm.
// The test command points both at folders of its run, which it removes as it
// ends, so that a benchmark that crashed leaves nothing behind.
#pragma once

#include <cstdlib>
#include <string>

// The folder below which a benchmark's temp folders go (no trailing '/').
inline std::string BenchTempBase()
{
    const char* pszDir = std::getenv("TMPDIR");
    return pszDir && *pszDir ? std::string(pszDir) : std::string("/tmp");
}

// The same for folders in memory.
inline std::string BenchMemoryBase()
{
    const char* pszDir = std::getenv("BREXOVANT_MEMORY_DIR");
    return pszDir && *pszDir ? std::string(pszDir) : std::string("/dev/shm");
}

// A template for mkdtemp below the temp folder, strName ending in XXXXXX.
inline std::string BenchTempTemplate(const std::string& strName) { return BenchTempBase() + "/" + strName; }
inline std::string BenchMemoryTemplate(const std::string& strName) { return BenchMemoryBase() + "/" + strName; }
