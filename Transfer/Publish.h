// The publisher. Its operations are class-level; this build has the walk to
// a remote folder that every upload path uses before it sends a file.
#pragma once

#include <string>

class IFileTransfer;

class CPublish
{
public:
    // Makes the logged-on session stand in a remote folder, a path of
    // components separated by '/' taken below the login folder (also when it
    // begins with '/'), creating the components that are missing. On failure
    // tells the user unless bQuiet, disconnects the session and returns false.
    static bool BuildRecursiveFTPDirectory(IFileTransfer* pTransfer, const std::string& strPath, bool bQuiet);
};
