/*
 * Opens a program module on first demand and keeps its call table. Table() and Error() share one
 * once_flag, so whichever is called first runs Open(), and both then read results that no longer
 * change. Open() tries each folder in turn, from the folders hook when one is installed, else
 * those beside the program's file, and stops at the first folder that holds the file, whether it
 * loads or not.
 */
#include "Platform/Processes/ServiceModule.h"

#include "Platform/Files/PathUtil.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {
// The table's first member is its size: a module of another build is refused.
struct structTableHead
{
    // Read through the table pointer before the full table type is trusted; each table this
    // program declares starts with nSize.
    size_t nSize;
};
}  // namespace

CServiceModule::CServiceModule(const char* pszFile, const char* pszTable, size_t nTableSize)
    : m_pszFile(pszFile), m_pszTable(pszTable), m_nTableSize(nTableSize)
{
}

const void* CServiceModule::Table()
{
    std::call_once(m_once, [this] { Open(); });
    return m_pTable;
}

const std::string& CServiceModule::Error()
{
    std::call_once(m_once, [this] { Open(); });
    return m_strError;
}

std::vector<std::string> ServiceModuleFolders(const std::string& strProgramFile)
{
    const std::string strFolder = FolderOf(strProgramFile);
    if (strFolder.empty()) return {};
    // For a program file /usr/bin/brexovant whose folder reads /usr/bin/, this gives
    // /usr/bin/lib/brexovant/modules/ and then /usr/bin/../lib/brexovant/modules/.
    return {strFolder + "lib/brexovant/modules/", strFolder + "../lib/brexovant/modules/"};
}

void CServiceModule::Open()
{
    std::error_code ec;
    // Kept only when the list of folders is empty, as it is for a program file with no folder
    // part.
    std::string strWhy = "the program's own file could not be read";
    std::string strLooked;
    const CServiceModuleFoldersHook::Function& fnFolders = CServiceModuleFoldersHook::Get();
    const std::vector<std::string> folders = fnFolders ? fnFolders() : ServiceModuleFolders(OwnProgramFile());
    for (const std::string& strFolder : folders) {
        const std::string strPath = strFolder + m_pszFile;
        strLooked += (strLooked.empty() ? "" : ", ") + strFolder;
        if (!std::filesystem::exists(strPath, ec)) {
            strWhy = "it is in none of them";
            continue;
        }
        // RTLD_LOCAL: the module's libraries stay its own.
        void* pModule = ::dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!pModule) {
            const char* pszError = ::dlerror();
            strWhy = pszError ? pszError : "it could not be opened";
            // A file that exists but fails to load ends the search; later folders are not tried.
            break;
        }
        using TableFunction = const void* (*)();
        auto fnTable = reinterpret_cast<TableFunction>(::dlsym(pModule, m_pszTable));
        const void* pTable = fnTable ? fnTable() : nullptr;
        if (!pTable || static_cast<const structTableHead*>(pTable)->nSize != m_nTableSize) {
            // A missing table function, a null table or a size other than this build's all count
            // as another build.
            strWhy = strPath + " belongs to another build of the program";
            ::dlclose(pModule);
            break;
        }
        // Kept open until the process ends: its calls may be made from any thread.
        m_pTable = pTable;
        return;
    }
    m_strError = std::string("The program's module ") + m_pszFile + " could not be loaded (looked in " +
                 (strLooked.empty() ? std::string("no folder") : strLooked) + "): " + strWhy +
                 ". Install the program again.";
    std::fprintf(stderr, "Brexovant: %s\n", m_strError.c_str());
}
