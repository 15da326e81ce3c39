/*
 * Provides the default ILanguageSetting, one function-local static adapter over the settings
 * store's Language value; without a store, Get returns the dictionary default and Set does
 * nothing.
 */
#include "CoreCode/Dictionary/LanguageSetting.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Settings/ProgramSettings.h"

namespace {
class CStoredLanguageSetting : public ILanguageSetting
{
public:
    std::string Get() override
    {
        if (g_pSettings) return g_pSettings->Language.Get();
        return CDictionary::DefaultLanguage();
    }
    void Set(const std::string& strLanguage) override
    {
        if (g_pSettings) g_pSettings->Language.Set(strLanguage);
    }
};
}  // namespace

ILanguageSetting& CLanguageSettingSeam::DefaultForm()
{
    static CStoredLanguageSetting s_stored;
    return s_stored;
}
