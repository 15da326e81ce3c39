/*
 * Helpers beneath the sound layer: the device name taken from the environment, a two-channel
 * volume scale for interleaved stereo samples, and WAV writing and sound-file reading through
 * libsndfile. Both file functions reach libsndfile through the call table SoundCalls returns and
 * give false when it returns null. The WAV file is written under a temporary ".part" name and
 * renamed only once it is complete.
 */
#include "Platform/Devices/SoundOutput.h"

#include "Platform/Processes/SoundLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// Deleter for the unique_ptr in ReadSoundFile, so every early return closes the file through the
// same call table that opened it.
struct SndFileCloser
{
    const structSoundCalls* pCalls;
    void operator()(SNDFILE* p) const { pCalls->sf_close(p); }
};
}  // namespace

std::string SoundDeviceName()
{
    const char* p = std::getenv("BREXOVANT_SOUND_DEVICE");
    // An empty variable counts as unset and gives "default".
    return (p && *p) ? std::string(p) : std::string("default");
}

void ApplySoundVolume(int16_t* pStereo, size_t nFrames, uint32_t nVolume)
{
    const int32_t nLeft = static_cast<int32_t>(nVolume & 0xFFFF);
    const int32_t nRight = static_cast<int32_t>(nVolume >> 16);
    // Full scale on both channels leaves the samples as they are, so the loop is skipped.
    if (nLeft == 0xFFFF && nRight == 0xFFFF) return;
    for (size_t i = 0; i < nFrames; ++i) {
        // The product fits in 32 bits (32767 * 65535 < 2^31). A sample of 1000 at left volume
        // 0x8000 gives 32768000 / 65535 = 500; division truncates toward zero.
        pStereo[2 * i] = static_cast<int16_t>(pStereo[2 * i] * nLeft / 0xFFFF);
        pStereo[2 * i + 1] = static_cast<int16_t>(pStereo[2 * i + 1] * nRight / 0xFFFF);
    }
}

bool WriteWaveFile(const std::string& strPath, const std::vector<int16_t>& samples, int nRate)
{
    // Written beside its place and renamed, so a reader never sees half a file.
    const structSoundCalls* pCalls = SoundCalls();
    if (!pCalls) return false;
    // The temporary name sits in the same folder as the target, so the rename replaces the target
    // in one step.
    const std::string strTemp = strPath + ".part";
    SF_INFO info{};
    info.samplerate = nRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* pFile = pCalls->sf_open(strTemp.c_str(), SFM_WRITE, &info);
    if (!pFile) return false;
    const sf_count_t nWritten = pCalls->sf_write_short(pFile, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Success needs a clean close (sf_close returns 0) and every sample written.
    const bool bOk = pCalls->sf_close(pFile) == 0 && nWritten == static_cast<sf_count_t>(samples.size());
    if (!bOk || std::rename(strTemp.c_str(), strPath.c_str()) != 0) {
        std::remove(strTemp.c_str());
        return false;
    }
    return true;
}

bool ReadSoundFile(const std::string& strPath, std::vector<int16_t>& samples, int& nRate, int& nChannels)
{
    const structSoundCalls* pCalls = SoundCalls();
    if (!pCalls) return false;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> pFile(pCalls->sf_open(strPath.c_str(), SFM_READ, &info),
                                                  SndFileCloser{pCalls});
    if (!pFile || info.channels <= 0) return false;
    // The buffer is sized from the header: 1000 frames in 2 channels hold 2000 samples.
    samples.assign(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels), 0);
    const sf_count_t nRead = pCalls->sf_readf_short(pFile.get(), samples.data(), info.frames);
    if (nRead < 0) return false;
    // The buffer shrinks to the frames actually read: 900 stereo frames leave 1800 samples.
    samples.resize(static_cast<size_t>(nRead) * static_cast<size_t>(info.channels));
    nRate = info.samplerate;
    nChannels = info.channels;
    return true;
}
