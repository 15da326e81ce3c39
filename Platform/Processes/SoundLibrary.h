// The calls sound playback makes into ALSA and libsndfile, made through the
// sound module (libbrexovant_sound.so, ServiceModule.h), opened when a sound
// is first read or played.
#pragma once

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <cstddef>
#include <string>

struct structSoundCalls
{
    size_t nSize;  // sizeof(structSoundCalls) of the module's build
    decltype(&::snd_lib_error_set_handler) snd_lib_error_set_handler;
    decltype(&::snd_pcm_open) snd_pcm_open;
    decltype(&::snd_pcm_nonblock) snd_pcm_nonblock;
    decltype(&::snd_pcm_set_params) snd_pcm_set_params;
    decltype(&::snd_pcm_writei) snd_pcm_writei;
    decltype(&::snd_pcm_recover) snd_pcm_recover;
    decltype(&::snd_pcm_drain) snd_pcm_drain;
    decltype(&::snd_pcm_drop) snd_pcm_drop;
    decltype(&::snd_pcm_close) snd_pcm_close;
    decltype(&::sf_open) sf_open;
    decltype(&::sf_close) sf_close;
    decltype(&::sf_write_short) sf_write_short;
    decltype(&::sf_readf_short) sf_readf_short;
};

// The calls; null when the module could not be loaded (SoundModuleError()
// says why, and it was written to standard error).
const structSoundCalls* SoundCalls();
std::string SoundModuleError();
