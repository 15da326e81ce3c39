// Files put in place whole: the new content goes to a temporary file beside
// the target (".NAME.XXXXXX", created with mode 0600) and is renamed into
// place once it is complete, so a crash at any moment leaves the old file or
// the new one, never a part of it.
#pragma once

#include <string>
#include <sys/types.h>

// The folder part (with its '/') and the name part of a path.
std::string FolderOf(const std::string& strPath);
std::string NameOf(const std::string& strPath);

// Creates a new temporary file beside the target and opens it for writing;
// strTemp receives its path. -1 (errno set) on failure.
int CreateTempBeside(const std::string& strTarget, std::string& strTemp);

// Removes the temporary files of the target that a killed program left behind.
void RemoveStaleTempFiles(const std::string& strTarget);

// Copies the source to the target through a temporary file. An existing target
// is never replaced (false with errno EEXIST). On failure errno tells why and
// nothing is left behind.
bool CopyFileIfMissing(const std::string& strSource, const std::string& strTarget, mode_t nMode = 0644);

// Puts the bytes in place of the target whole: written to a temporary file
// beside it, then renamed over it, so a reader that opens the target at any
// moment reads one complete version. On failure errno tells why, the old
// target stays and nothing is left behind.
bool ReplaceFileWhole(const std::string& strTarget, const std::string& strData, mode_t nMode = 0644);
