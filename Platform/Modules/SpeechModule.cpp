// The speech module, libbrexovant_speech.so (ServiceModule.h): the one part
// of the program linked to espeak-ng.
#include "Platform/Processes/SpeechLibrary.h"

// Exported unmangled and visible from the shared object, so the speech calls can be found under
// this one name.
extern "C" __attribute__((visibility("default"))) const structSpeechCalls* BrexovantSpeechCalls()
{
    // Built once, on the first call; nSize records how large the table is in this build, and each
    // field holds the address of the espeak-ng function it names.
    static const structSpeechCalls s_calls = {
        .nSize = sizeof(structSpeechCalls),
        .espeak_ng_InitializePath = &::espeak_ng_InitializePath,
        .espeak_ng_Initialize = &::espeak_ng_Initialize,
        .espeak_ng_ClearErrorContext = &::espeak_ng_ClearErrorContext,
        .espeak_ng_InitializeOutput = &::espeak_ng_InitializeOutput,
        .espeak_SetSynthCallback = &::espeak_SetSynthCallback,
        .espeak_ng_SetVoiceByName = &::espeak_ng_SetVoiceByName,
        .espeak_ng_GetSampleRate = &::espeak_ng_GetSampleRate,
        .espeak_SetParameter = &::espeak_SetParameter,
        .espeak_Synth = &::espeak_Synth,
        .espeak_Synchronize = &::espeak_Synchronize,
    };
    return &s_calls;
}
