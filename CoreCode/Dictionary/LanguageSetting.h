// The language setting the dictionary reads its translation file by (and
// renames when it migrates a retired language name).
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <string>

// Where the language name is read and, for the migration of retired names,
// written.
class ILanguageSetting
{
public:
    virtual ~ILanguageSetting() = default;
    virtual std::string Get() = 0;
    virtual void Set(const std::string& strLanguage) = 0;
};

// The setting Language of the settings store (g_pSettings), and without a
// store its default, unless a test installed a language of its own.
class CLanguageSettingSeam : public CProcessService<CLanguageSettingSeam, ILanguageSetting>
{
public:
    static constexpr const char* kName = "LanguageSetting";
    static ILanguageSetting& DefaultForm();  // the settings store's
};
inline ILanguageSetting& LanguageSetting() { return CLanguageSettingSeam::Get(); }
