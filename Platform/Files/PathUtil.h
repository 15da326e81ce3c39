// Paths on Linux: folders end with '/', Windows-style '\' separators written
// in settings and texts map to '/'.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <string>
#include <vector>

std::string WithTrailingSlash(const std::string& strFolder);
// The parts of a path around its last '/': the folder part with its '/'
// ("a/b/c" -> "a/b/"; empty without a '/') and the name part ("a/b/c" ->
// "c"; the whole path without a '/', empty after a closing '/').
std::string FolderOf(const std::string& strPath);
std::string NameOf(const std::string& strPath);
// The folder part without its closing '/' ("a/b/c" -> "a/b", "/c" -> "";
// empty without a '/').
std::string FolderOfWithoutSlash(const std::string& strPath);
// The name part from its last '.' on, with the '.' ("a/b.tar.gz" -> ".gz",
// ".ini" -> ".ini"); empty when the name has no '.'.
std::string ExtensionOf(const std::string& strPath);
// The name part without its extension ("a/b.tar.gz" -> "b.tar", ".ini" -> "").
std::string NameWithoutExtension(const std::string& strPath);
// Turns every '\' into '/'.
std::string ToNativePath(const std::string& strPath);
// The folder with the shipped resources: Resources/ of the source tree when
// run from the build tree, share/brexovant/ when installed. The first of
// ProgramResourceFolders that is a folder; the last of them when none is.
std::string ProgramResourcePath();
// The folders the shipped resources are looked for in, in that order:
// share/brexovant/ beside the program's own bin/ folder; Resources/ of the
// source tree, only for a program that runs where its build made it;
// share/brexovant/ of the install prefix it was built for.
std::vector<std::string> ProgramResourceFolders();
// The same for the program file given. The build leaves a note
// (kSourceTreeNote) beside each program it makes: the folder it was made in
// and the source tree's Resources/, one a line. The source tree counts only
// when the note names the folder the program file is in, so a program holds
// no path of the machine that built it, and a copy of it elsewhere (an
// installed or packaged one) never looks in that machine's source tree.
std::vector<std::string> ResourceFoldersOf(const std::string& strProgramFile);
inline constexpr const char* kSourceTreeNote = "BrexovantSourceTree.txt";
// True when the program file stands in the build folder that made it: the
// note beside it names the folder it is in. Never for an installed or
// packaged copy, nor for one copied out with its note.
bool RunsWhereItWasBuilt(const std::string& strProgramFile);
// The running program's own file (/proc/self/exe); empty when it cannot be read.
std::string OwnProgramFile();
// The folders to look in instead of those, for tests (the program installs
// none).
class CResourceFoldersHook : public CProcessHook<CResourceFoldersHook, std::vector<std::string>()>
{
public:
    static constexpr const char* kName = "ResourceFolders";
};
// Reduces a file name from outside to a plain name (no folders, no "..");
// empty when nothing usable is left.
std::string PlainFileName(const std::string& strName);
bool FileExists(const std::string& strPath);
// Creates the folder and its parents; true when it exists afterwards.
bool CreateFolders(const std::string& strFolder);
