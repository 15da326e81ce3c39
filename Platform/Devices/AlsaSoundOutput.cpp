/*
 * Plays audio through ALSA by pulling blocks of up to 2048 stereo 16-bit frames from a fill
 * function and writing each block to a stream opened for that call. PlayFile reads frames through
 * sndfile and reduces them to two channels, PlaySamples copies each mono sample to both channels,
 * and PlaySilence produces zero frames at 22050 Hz. The abort flag is checked before each block:
 * an abort drops the queued audio and still returns true, while a normal end drains the stream.
 * File and sample playback scale each block by the process-wide volume, and a missing ALSA and
 * sndfile call table makes every call return false.
 */
#include "Platform/Devices/AlsaSoundOutput.h"

#include "Platform/Processes/SoundLibrary.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace {
// The process's own volume: full on both channels until someone changes it.
std::atomic<uint32_t> g_nVolume{0xFFFFFFFFu};

// 2048 frames are 4096 int16 values in the interleaved block.
const size_t kBlockFrames = 2048;
const int kSilenceRate = 22050;

// ALSA reports its failures on standard error by default; a missing device
// is an expected case here and stays quiet.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// One playback stream: stereo 16-bit frames at one rate.
class CPcmStream
{
public:
    explicit CPcmStream(const structSoundCalls& calls) : m_calls(calls) {}
    CPcmStream(const CPcmStream&) = delete;
    CPcmStream& operator=(const CPcmStream&) = delete;
    ~CPcmStream() { Close(false); }

    bool Open(const std::string& strDevice, int nRate)
    {
        static std::once_flag s_quiet;
        // Installed once per process, by whichever stream opens first; later ALSA error messages
        // are silenced too.
        std::call_once(s_quiet, [this] { m_calls.snd_lib_error_set_handler(QuietAlsaError); });
        if (nRate <= 0) return false;
        // Opened without blocking, so a device another program holds fails
        // at once instead of waiting; writes block afterwards.
        if (m_calls.snd_pcm_open(&m_pPcm, strDevice.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            m_pPcm = nullptr;
            return false;
        }
        // Blocking is switched back on so Write waits for room. The parameters are interleaved
        // stereo S16 at the given rate, with resampling allowed and 100000 microseconds of
        // latency.
        if (m_calls.snd_pcm_nonblock(m_pPcm, 0) < 0 ||
            m_calls.snd_pcm_set_params(m_pPcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                                       static_cast<unsigned>(nRate), 1, 100000) < 0) {
            // Drops and closes the device and leaves m_pPcm null, so the destructor has nothing
            // left to do.
            Close(false);
            return false;
        }
        return true;
    }

    bool Write(const int16_t* pFrames, size_t nFrames)
    {
        while (nFrames > 0) {
            snd_pcm_sframes_t n = m_calls.snd_pcm_writei(m_pPcm, pFrames, nFrames);
            if (n < 0) {
                // snd_pcm_recover handles an underrun or suspend without printing (last argument
                // 1) and the same frames are retried; if it cannot recover, the write fails.
                if (m_calls.snd_pcm_recover(m_pPcm, static_cast<int>(n), 1) < 0) return false;
                continue;
            }
            // n counts frames of two int16 values each, so the pointer moves by 2n values.
            pFrames += static_cast<size_t>(n) * 2;
            nFrames -= static_cast<size_t>(n);
        }
        return true;
    }

    // Drained: returns once the last frame has been heard; else dropped at once.
    void Close(bool bDrain)
    {
        if (!m_pPcm) return;
        // Draining blocks until the queued frames are played; dropping discards them.
        if (bDrain) m_calls.snd_pcm_drain(m_pPcm);
        else m_calls.snd_pcm_drop(m_pPcm);
        m_calls.snd_pcm_close(m_pPcm);
        m_pPcm = nullptr;
    }

private:
    // Refers to the table SoundCalls() returned, which must outlive the stream.
    const structSoundCalls& m_calls;
    snd_pcm_t* m_pPcm = nullptr;
};

// A null pointer means playback is never aborted.
bool Aborted(const std::atomic<bool>* pAbort) { return pAbort && pAbort->load(); }

// Plays what fnFill produces: it fills up to kBlockFrames stereo frames and
// returns how many (0 at the end, -1 on a read error).
template <typename Fill>
bool PlayBlocks(const std::string& strDevice, int nRate, const std::atomic<bool>* pAbort, bool bVolume, Fill fnFill)
{
    const structSoundCalls* pCalls = SoundCalls();
    if (!pCalls) return false;
    CPcmStream stream(*pCalls);
    if (!stream.Open(strDevice, nRate)) return false;
    std::vector<int16_t> block(kBlockFrames * 2);
    for (;;) {
        // An abort takes effect at the next block boundary, not in the middle of a write.
        if (Aborted(pAbort)) {
            stream.Close(false);
            return true;
        }
        const long nFrames = fnFill(block.data());
        // A read error returns false, and the stream's destructor drops and closes the device.
        if (nFrames < 0) return false;
        if (nFrames == 0) break;
        // The volume loaded for each block scales only the nFrames filled, so a change reaches
        // playback already in progress.
        if (bVolume) ApplySoundVolume(block.data(), static_cast<size_t>(nFrames), g_nVolume.load());
        if (!stream.Write(block.data(), static_cast<size_t>(nFrames))) return false;
    }
    // An abort raised during the last write still drops the tail instead of draining it.
    stream.Close(!Aborted(pAbort));
    return true;
}
}  // namespace

CAlsaSoundOutput::CAlsaSoundOutput() : m_strDevice(SoundDeviceName()) {}

CAlsaSoundOutput::CAlsaSoundOutput(std::string strDevice) : m_strDevice(std::move(strDevice)) {}

bool CAlsaSoundOutput::PlayFile(const std::string& strPath, const std::atomic<bool>* pAbort)
{
    const structSoundCalls* pCalls = SoundCalls();
    if (!pCalls) return false;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> pFile(pCalls->sf_open(strPath.c_str(), SFM_READ, &info),
                                                      pCalls->sf_close);
    // A file with no channels or no rate is refused before any device is opened.
    if (!pFile || info.channels <= 0 || info.samplerate <= 0) return false;
    const size_t nChannels = static_cast<size_t>(info.channels);
    std::vector<int16_t> in(kBlockFrames * nChannels);
    return PlayBlocks(m_strDevice, info.samplerate, pAbort, true, [&](int16_t* pOut) -> long {
        const sf_count_t nRead = pCalls->sf_readf_short(pFile.get(), in.data(), static_cast<sf_count_t>(kBlockFrames));
        if (nRead < 0) return -1;
        for (sf_count_t i = 0; i < nRead; ++i) {
            const int16_t* pFrame = &in[static_cast<size_t>(i) * nChannels];
            // Only the first two channels are kept, and a mono file's one channel goes to both
            // sides; with 6 channels, frame i starts at in[6i].
            pOut[2 * i] = pFrame[0];
            pOut[2 * i + 1] = nChannels > 1 ? pFrame[1] : pFrame[0];
        }
        return static_cast<long>(nRead);
    });
}

bool CAlsaSoundOutput::PlaySamples(const std::vector<int16_t>& samples, int nRate, const std::atomic<bool>* pAbort)
{
    size_t nPos = 0;
    return PlayBlocks(m_strDevice, nRate, pAbort, true, [&](int16_t* pOut) -> long {
        // 5000 samples give blocks of 2048, 2048 and 904, then 0, which ends playback; empty
        // samples open the device and end at once.
        const size_t n = std::min(kBlockFrames, samples.size() - nPos);
        for (size_t i = 0; i < n; ++i) pOut[2 * i] = pOut[2 * i + 1] = samples[nPos + i];
        nPos += n;
        return static_cast<long>(n);
    });
}

bool CAlsaSoundOutput::PlaySilence(int nMilliseconds, const std::atomic<bool>* pAbort)
{
    // 500 ms at 22050 Hz is 11025 frames; zero or a negative length gives none, so the stream
    // opens and closes at once.
    size_t nLeft = nMilliseconds > 0 ? static_cast<size_t>(nMilliseconds) * kSilenceRate / 1000 : 0;
    // No volume is applied, since zeros stay zeros.
    return PlayBlocks(m_strDevice, kSilenceRate, pAbort, false, [&](int16_t* pOut) -> long {
        const size_t n = std::min(kBlockFrames, nLeft);
        std::fill(pOut, pOut + 2 * n, int16_t(0));
        nLeft -= n;
        return static_cast<long>(n);
    });
}

// Every instance shares this one value.
uint32_t CAlsaSoundOutput::GetVolume() { return g_nVolume.load(); }

// Takes effect at the next block of any playback already running.
void CAlsaSoundOutput::SetVolume(uint32_t nVolume) { g_nVolume.store(nVolume); }
