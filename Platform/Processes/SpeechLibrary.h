// The calls the speech voice makes into espeak-ng, made through the speech
// module (libbrexovant_speech.so, ServiceModule.h), opened when the voice is
// first set up.
#pragma once

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <cstddef>
#include <string>

struct structSpeechCalls
{
    size_t nSize;  // sizeof(structSpeechCalls) of the module's build
    decltype(&::espeak_ng_InitializePath) espeak_ng_InitializePath;
    decltype(&::espeak_ng_Initialize) espeak_ng_Initialize;
    decltype(&::espeak_ng_ClearErrorContext) espeak_ng_ClearErrorContext;
    decltype(&::espeak_ng_InitializeOutput) espeak_ng_InitializeOutput;
    decltype(&::espeak_SetSynthCallback) espeak_SetSynthCallback;
    decltype(&::espeak_ng_SetVoiceByName) espeak_ng_SetVoiceByName;
    decltype(&::espeak_ng_GetSampleRate) espeak_ng_GetSampleRate;
    decltype(&::espeak_SetParameter) espeak_SetParameter;
    decltype(&::espeak_Synth) espeak_Synth;
    decltype(&::espeak_Synchronize) espeak_Synchronize;
};

// The calls; null when the module could not be loaded (SpeechModuleError()
// says why, and it was written to standard error).
const structSpeechCalls* SpeechCalls();
std::string SpeechModuleError();
