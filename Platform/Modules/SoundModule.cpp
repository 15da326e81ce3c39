// The sound module, libbrexovant_sound.so (ServiceModule.h): the one part of
// the program linked to ALSA and libsndfile.
#include "Platform/Processes/SoundLibrary.h"

// Declared extern "C" with default visibility so the shared object exports it under this plain,
// unmangled name, and a loader can find the sound calls by that name alone.
extern "C" __attribute__((visibility("default"))) const structSoundCalls* BrexovantSoundCalls()
{
    // Built once, on the first call, as a function-local static; nSize records the table's size as
    // compiled here, and each field holds the address of the ALSA or libsndfile function it names.
    static const structSoundCalls s_calls = {
        .nSize = sizeof(structSoundCalls),
        .snd_lib_error_set_handler = &::snd_lib_error_set_handler,
        .snd_pcm_open = &::snd_pcm_open,
        .snd_pcm_nonblock = &::snd_pcm_nonblock,
        .snd_pcm_set_params = &::snd_pcm_set_params,
        .snd_pcm_writei = &::snd_pcm_writei,
        .snd_pcm_recover = &::snd_pcm_recover,
        .snd_pcm_drain = &::snd_pcm_drain,
        .snd_pcm_drop = &::snd_pcm_drop,
        .snd_pcm_close = &::snd_pcm_close,
        .sf_open = &::sf_open,
        .sf_close = &::sf_close,
        .sf_write_short = &::sf_write_short,
        .sf_readf_short = &::sf_readf_short,
    };
    return &s_calls;
}
