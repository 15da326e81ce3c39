// Remote paths of a transfer session, kept by the transport itself: absolute,
// separated by '/', without a trailing '/' (the root is "/").
#pragma once

#include <string>
#include <vector>

class CRemotePath
{
public:
    // The full path of a name: empty gives the current directory; a name
    // starting with '/' lies inside the login directory (unchanged when it
    // already names the login directory or a path below it); any other name
    // lies below the current directory. "." and ".." are resolved (".." never
    // climbs above the root). False for a name holding a control character.
    static bool Resolve(const std::string& strLoginDir, const std::string& strCurrentDir, const std::string& strName,
                        std::string& strPath);
    // The components of a path ("/a//b/" gives a, b).
    static std::vector<std::string> Split(const std::string& strPath);
    // The folder holding a path ("/" for "/a") and its last component.
    static std::string Parent(const std::string& strPath);
    static std::string Leaf(const std::string& strPath);
    // A character below blank, or DEL: never part of a name sent to a server.
    static bool HasControlCharacter(const std::string& strText);
    // Joins a folder and a name.
    static std::string Join(const std::string& strFolder, const std::string& strName);
};
