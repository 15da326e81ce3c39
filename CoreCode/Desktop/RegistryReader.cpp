/*
 * A lazily created singleton whose ReadString ignores its arguments and always returns the empty
 * text, meaning "not found".
 */
#include "CoreCode/Desktop/RegistryReader.h"

CRegistryReader* CRegistryReader::s_pInstance = nullptr;

CRegistryReader* CRegistryReader::GetInstance()
{
    if (!s_pInstance) s_pInstance = new CRegistryReader();
    return s_pInstance;
}

void CRegistryReader::DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

std::string CRegistryReader::ReadString(ERootKey, const std::string&, const std::string&)
{
    return std::string();
}
