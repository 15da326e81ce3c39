/*
 * Path helpers that work on the string alone, splitting at the last '/' after '\' has become '/',
 * plus the search for the shipped resources. ResourceFoldersOf builds the ordered list of
 * candidate folders for a program file. ProgramResourceFolders feeds it the running program's file
 * from /proc/self/exe, unless a test hook supplies the whole list. ProgramResourcePath then picks
 * the first candidate that is a folder. The source-tree note is read only through
 * ReadOwnSourceTreeNote, which accepts it only when its first line names the program's own folder.
 */
#include "Platform/Files/PathUtil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

std::string WithTrailingSlash(const std::string& strFolder)
{
    std::string s = ToNativePath(strFolder);
    // An empty folder stays empty rather than becoming "/", which would name the root.
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

std::string FolderOf(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    // The '/' is kept so a name can be appended directly: "/c" gives "/".
    return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
}

std::string NameOf(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    // A path that ends in '/' gives an empty name.
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

std::string FolderOfWithoutSlash(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash);
}

std::string ExtensionOf(const std::string& strPath)
{
    const std::string strName = NameOf(strPath);
    // The search runs in the name part only, so a dot in a folder ("a.d/b") gives no extension.
    const size_t nDot = strName.find_last_of('.');
    return nDot == std::string::npos ? std::string() : strName.substr(nDot);
}

std::string NameWithoutExtension(const std::string& strPath)
{
    const std::string strName = NameOf(strPath);
    // Without a '.', find_last_of gives npos and substr keeps the whole name; ".ini" gives "".
    return strName.substr(0, strName.find_last_of('.'));
}

std::string ToNativePath(const std::string& strPath)
{
    std::string s = strPath;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

namespace {
// The note beside the program when it names the program's own folder: its
// second line (the source tree's Resources/, may be empty) and true.
bool ReadOwnSourceTreeNote(const std::filesystem::path& program, std::string& strSource)
{
    // A missing note leaves the stream failed, so the first getline fails and the function returns
    // false.
    std::ifstream note(program.parent_path() / kSourceTreeNote);
    std::string strBuiltIn;
    std::error_code ec;
    // equivalent compares the folders themselves, so a note that names the folder by another
    // spelling still matches; any error (such as the named folder being gone) sets ec, returns
    // false and counts as no match.
    if (!std::getline(note, strBuiltIn) || !std::filesystem::equivalent(strBuiltIn, program.parent_path(), ec))
        return false;
    // A note with a single line still counts as the program's own, with no source folder.
    if (!std::getline(note, strSource)) strSource.clear();
    return true;
}
}  // namespace

std::vector<std::string> ResourceFoldersOf(const std::string& strProgramFile)
{
    const std::filesystem::path program(strProgramFile);
    // Installed: <prefix>/bin/brexovant -> <prefix>/share/brexovant/
    std::vector<std::string> folders = {
        WithTrailingSlash((program.parent_path().parent_path() / "share" / "brexovant").string())};
    std::string strSource;
    // Only a non-empty second line adds the source tree, after the installed prefix.
    if (ReadOwnSourceTreeNote(program, strSource) && !strSource.empty())
        folders.push_back(WithTrailingSlash(strSource));
    // The comparison is by string, so the same folder spelled differently would be listed twice.
    if (std::find(folders.begin(), folders.end(), BREXOVANT_INSTALL_RESOURCES) == folders.end())
        folders.push_back(BREXOVANT_INSTALL_RESOURCES);
    return folders;
}

bool RunsWhereItWasBuilt(const std::string& strProgramFile)
{
    std::string strSource;
    // An empty path is refused, because its parent would be empty and the note would be looked for
    // in the current folder.
    return !strProgramFile.empty() && ReadOwnSourceTreeNote(std::filesystem::path(strProgramFile), strSource);
}

std::string OwnProgramFile()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Any error reading the link gives the empty string, which callers take as "unknown".
    return ec ? std::string() : exe.string();
}

std::vector<std::string> ProgramResourceFolders()
{
    // An installed test hook replaces the whole search.
    if (const CResourceFoldersHook::Function& fn = CResourceFoldersHook::Get()) return fn();
    const std::string strExe = OwnProgramFile();
    // Without the program's own file, the compiled-in install folder is the only candidate.
    if (strExe.empty()) return {BREXOVANT_INSTALL_RESOURCES};
    return ResourceFoldersOf(strExe);
}

std::string ProgramResourcePath()
{
    const std::vector<std::string> folders = ProgramResourceFolders();
    std::error_code ec;
    for (const std::string& strFolder : folders)
        if (std::filesystem::is_directory(strFolder, ec)) return strFolder;
    // The last candidate is returned even when it does not exist, so callers still get a path.
    return folders.empty() ? std::string() : folders.back();
}

std::string PlainFileName(const std::string& strName)
{
    // Backslashes become '/' first, so "..\x" also loses its folder part and gives "x".
    const std::string s = NameOf(ToNativePath(strName));
    if (s == "." || s == "..") return std::string();
    // A name holding a NUL would be cut short when passed to the system, so it is refused.
    for (char c : s)
        if (c == '\0') return std::string();
    return s;
}

bool FileExists(const std::string& strPath)
{
    struct stat st;
    // stat follows links, so a dangling link counts as missing; any stat failure, such as no
    // permission on a parent, also gives false.
    return ::stat(strPath.c_str(), &st) == 0;
}

bool CreateFolders(const std::string& strFolder)
{
    std::error_code ec;
    // Errors here are ignored; the result depends only on whether the folder exists afterwards, so
    // an existing folder gives true.
    std::filesystem::create_directories(ToNativePath(strFolder), ec);
    return std::filesystem::is_directory(ToNativePath(strFolder), ec);
}
