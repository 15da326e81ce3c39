/*
 * Gives the sound call table: from the linked-in function when modules are built in, else from the
 * sound module, opened by the first call of either function. Built in, the error is always empty.
 */
#include "Platform/Processes/SoundLibrary.h"

#include "Platform/Processes/ServiceModule.h"

#ifdef BREXOVANT_MODULES_BUILT_IN
extern "C" const structSoundCalls* BrexovantSoundCalls();
const structSoundCalls* SoundCalls() { return BrexovantSoundCalls(); }
std::string SoundModuleError() { return std::string(); }
#else
namespace {
CServiceModule& SoundModule()
{
    static CServiceModule s_module("libbrexovant_sound.so", "BrexovantSoundCalls", sizeof(structSoundCalls));
    return s_module;
}
}  // namespace

const structSoundCalls* SoundCalls() { return static_cast<const structSoundCalls*>(SoundModule().Table()); }
std::string SoundModuleError() { return SoundModule().Error(); }
#endif
