// The real sound layer (SoundOutput.h): sound files and samples played
// through ALSA on the device SoundDeviceName() names, one stream of its own
// for each call. The volume is one for the whole process, as the wave-out
// volume of the sound device it stands in for.
#pragma once

#include "Platform/Devices/SoundOutput.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CAlsaSoundOutput : public ISoundOutput
{
public:
    CAlsaSoundOutput();  // the device SoundDeviceName() names
    explicit CAlsaSoundOutput(std::string strDevice);

    bool PlayFile(const std::string& strPath, const std::atomic<bool>* pAbort = nullptr) override;
    bool PlaySamples(const std::vector<int16_t>& samples, int nRate,
                     const std::atomic<bool>* pAbort = nullptr) override;
    bool PlaySilence(int nMilliseconds, const std::atomic<bool>* pAbort = nullptr) override;
    uint32_t GetVolume() override;
    void SetVolume(uint32_t nVolume) override;

    const std::string& GetDevice() const { return m_strDevice; }

private:
    std::string m_strDevice;
};
