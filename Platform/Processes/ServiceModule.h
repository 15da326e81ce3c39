// The program's own modules: the services only some evenings use (publishing,
// speech, sound playback) reach their libraries through a shared library of
// the program's own, the only part of it linked to those libraries, opened on
// the service's first use, so that a start maps none of them. A module hands
// the program one table of the library calls it makes (SoundLibrary.h,
// SpeechLibrary.h, PublishingLibraries.h).
//
// A module is looked for only beside the program's own file (/proc/self/exe):
// in "lib/brexovant/modules/" next to it (the program in the build tree), else in
// "../lib/brexovant/modules/" (an installed program: /usr/bin/brexovant finds
// /usr/lib/brexovant/modules/; the build tree's test programs), never in the current
// folder or a folder the environment names. A build with the modules built
// in (BREXOVANT_SERVICE_MODULES off: the fuzz build) links the tables instead.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <mutex>
#include <string>
#include <vector>

class CServiceModule
{
public:
    // pszFile: the module's file name ("libbrexovant_sound.so"); pszTable: its
    // function that returns the table; nTableSize: the size of the table this
    // program was built with (a module of another build is refused).
    CServiceModule(const char* pszFile, const char* pszTable, size_t nTableSize);
    CServiceModule(const CServiceModule&) = delete;
    CServiceModule& operator=(const CServiceModule&) = delete;

    // The table; the module is opened by the first call (from any thread;
    // the others wait for it). Null when it could not be opened: Error()
    // then says which file, where it was looked for and why.
    const void* Table();
    const std::string& Error();

private:
    void Open();

    const char* m_pszFile;
    const char* m_pszTable;
    size_t m_nTableSize;
    std::once_flag m_once;
    const void* m_pTable = nullptr;
    std::string m_strError;
};

// The folders a module is looked for in, in that order, for a program whose
// own file is strProgramFile (an absolute path); each ends with '/'.
std::vector<std::string> ServiceModuleFolders(const std::string& strProgramFile);
// The folders to look in instead of those, for tests that meet a module
// missing (the program installs none).
class CServiceModuleFoldersHook : public CProcessHook<CServiceModuleFoldersHook, std::vector<std::string>()>
{
public:
    static constexpr const char* kName = "ServiceModuleFolders";
};
