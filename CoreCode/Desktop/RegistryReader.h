// Registry look-ups of the settings of other programs. Linux has no
// registry: every look-up reports "not found" (the empty text).
#pragma once

#include <string>

class CRegistryReader
{
public:
    enum ERootKey { eClassesRoot, eCurrentUser, eLocalMachine };
    static CRegistryReader* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CRegistryReader* PeekInstance() { return s_pInstance; }
    static void DestroyInstance();
    std::string ReadString(ERootKey eRoot, const std::string& strSubKey, const std::string& strValueName);

private:
    static CRegistryReader* s_pInstance;
};
