// Sound playback: sound files decoded by libsndfile and 16-bit samples,
// played through ALSA. Every call plays to the end before it returns (or
// until the caller's abort flag is raised); a file that cannot be read or a
// device that cannot be opened fails at once and quietly.
//
// Each call opens a stream of its own on the device, so two threads may play
// at the same time; the device is "default" (the desktop's mixing device)
// unless the environment variable BREXOVANT_SOUND_DEVICE names another (the
// tests play to "null").
//
// The layer keeps its own volume, two 16-bit channels (left in the low half,
// right in the high half, 0xFFFF full scale), applied to every sample played.
// Its real form is CAlsaSoundOutput (AlsaSoundOutput.h); both reach ALSA and
// libsndfile through the sound module (SoundLibrary.h), so a file or device
// that fails includes the module not being found (told on standard error).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ISoundOutput
{
public:
    virtual ~ISoundOutput() = default;

    // Plays a sound file; false when it could not be read or played.
    virtual bool PlayFile(const std::string& strPath, const std::atomic<bool>* pAbort = nullptr) = 0;
    // Plays 16-bit mono samples at nRate samples per second.
    virtual bool PlaySamples(const std::vector<int16_t>& samples, int nRate,
                             const std::atomic<bool>* pAbort = nullptr) = 0;
    // Plays silence for nMilliseconds.
    virtual bool PlaySilence(int nMilliseconds, const std::atomic<bool>* pAbort = nullptr) = 0;

    virtual uint32_t GetVolume() = 0;
    virtual void SetVolume(uint32_t nVolume) = 0;
};

// "default", or the device BREXOVANT_SOUND_DEVICE names.
std::string SoundDeviceName();

// Scales interleaved stereo samples by a two-channel volume (left in the low
// 16 bits, right in the high 16 bits; 0xFFFF leaves a sample as it is).
void ApplySoundVolume(int16_t* pStereo, size_t nFrames, uint32_t nVolume);

// Writes 16-bit mono samples as a WAV file; false when it could not be written.
bool WriteWaveFile(const std::string& strPath, const std::vector<int16_t>& samples, int nRate);
// Reads a sound file as 16-bit samples (interleaved when it has more than one
// channel); false when it cannot be read.
bool ReadSoundFile(const std::string& strPath, std::vector<int16_t>& samples, int& nRate, int& nChannels);
