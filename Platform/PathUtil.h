// Paths on Linux: folders end with '/', Windows-style '\' separators written
// in settings and texts map to '/'.
#pragma once

#include <string>

std::string WithTrailingSlash(const std::string& strFolder);
// Turns every '\' into '/'.
std::string ToNativePath(const std::string& strPath);
// The folder with the shipped resources: Resources/ of the source tree when
// run from the build tree, share/brexovant/ when installed.
std::string ProgramResourcePath();
// Reduces a file name from outside to a plain name (no folders, no "..");
// empty when nothing usable is left.
std::string PlainFileName(const std::string& strName);
bool FileExists(const std::string& strPath);
// Creates the folder and its parents; true when it exists afterwards.
bool CreateFolders(const std::string& strFolder);
