// The texts of the loaded dictionary, for the foundation below it: the
// dictionary installs itself here while it exists, and the default program
// context gives its texts (the built-in English until then).
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <string>

class ILoadedTexts
{
public:
    virtual ~ILoadedTexts() = default;
    // The translated text when there is one, else the English; "???" outside the range.
    virtual std::string Get(int nNumber) const = 0;
};

// The loaded dictionary (no default form: nullptr until one is loaded).
class CLoadedTextsSeam : public CProcessService<CLoadedTextsSeam, ILoadedTexts, void>
{
public:
    static constexpr const char* kName = "LoadedTexts";
};
