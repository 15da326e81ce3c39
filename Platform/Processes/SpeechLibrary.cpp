/*
 * Gives the speech call table: from the linked-in function when modules are built in, else from
 * the speech module, opened by the first call of either function. Built in, the error text is
 * always empty.
 */
#include "Platform/Processes/SpeechLibrary.h"

#include "Platform/Processes/ServiceModule.h"

#ifdef BREXOVANT_MODULES_BUILT_IN
extern "C" const structSpeechCalls* BrexovantSpeechCalls();
const structSpeechCalls* SpeechCalls() { return BrexovantSpeechCalls(); }
std::string SpeechModuleError() { return std::string(); }
#else
namespace {
CServiceModule& SpeechModule()
{
    static CServiceModule s_module("libbrexovant_speech.so", "BrexovantSpeechCalls", sizeof(structSpeechCalls));
    return s_module;
}
}  // namespace

const structSpeechCalls* SpeechCalls() { return static_cast<const structSpeechCalls*>(SpeechModule().Table()); }
std::string SpeechModuleError() { return SpeechModule().Error(); }
#endif
