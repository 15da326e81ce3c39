/*
 * Supplies the default placement store, which reads and writes integers through the
 * private-profile INI functions.
 */
#include "Dialogs/Logic/Common/PlacementStore.h"

#include "Platform/Files/IniFile.h"

namespace {
// The settings file's private-profile values.
class CIniPlacementStore : public IPlacementStore
{
public:
    // File, section and key pass straight through; the wrapped functions take the section first
    // and the file last.
    int ReadInt(const std::string& strFile, const std::string& strSection, const std::string& strKey,
                int nDefault) override
    {
        return GetPrivateProfileInt(strSection, strKey, nDefault, strFile);
    }
    void WriteInt(const std::string& strFile, const std::string& strSection, const std::string& strKey,
                  int nValue) override
    {
        WritePrivateProfileInt(strSection, strKey, nValue, strFile);
    }
};
}  // namespace

IPlacementStore& CPlacementStoreSeam::DefaultForm()
{
    // A function-local static, created on first use and shared by every caller of DefaultForm.
    static CIniPlacementStore s_default;
    return s_default;
}
