/*
 * Synthesises text with espeak-ng into a sample vector and plays it through the sound layer. Every
 * espeak call goes through the function table that SetUpEngineLocked fetches once, behind one lock
 * shared by all CSpeech objects. The constructor tries the set-up and records whether a voice
 * exists; Speak and Synthesize return at once without one. Synthesis is synchronous: the library
 * hands each stretch of samples to CollectSamples, which appends them to the vector passed as user
 * data.
 */
#include "CoreCode/Announcer/Speech.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Platform/Processes/SpeechLibrary.h"

#include <algorithm>
#include <mutex>

namespace {
std::mutex& SpeechLock()
{
    static std::mutex s_lock;
    return s_lock;
}

// Set up under the lock by the first voice; the library cannot be set up a
// second time in one process, so it stays until the process ends.
enum EEngineState { eNotTried, eReady, eMissing };
EEngineState g_eState = eNotTried;
int g_nSampleRate = 0;

// Called by espeak during synthesis; user_data is the vector SynthesizeLocked passes, so the
// samples collect there. Returning 0 lets synthesis go on.
int CollectSamples(short* pWave, int nSamples, espeak_EVENT* pEvents)
{
    auto* pSamples = static_cast<std::vector<int16_t>*>(pEvents ? pEvents->user_data : nullptr);
    if (pSamples && pWave && nSamples > 0) pSamples->insert(pSamples->end(), pWave, pWave + nSamples);
    return 0;
}

// The calls into espeak-ng, from the speech module; set with the engine.
const structSpeechCalls* g_pCalls = nullptr;

bool SetUpEngineLocked()
{
    if (g_eState != eNotTried) return g_eState == eReady;
    // Marked missing before any step, so a failure at any point leaves the engine missing and it
    // is never tried again.
    g_eState = eMissing;
    g_pCalls = SpeechCalls();
    if (!g_pCalls) return false;
    g_pCalls->espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT pContext = nullptr;
    const espeak_ng_STATUS nStatus = g_pCalls->espeak_ng_Initialize(&pContext);
    g_pCalls->espeak_ng_ClearErrorContext(&pContext);
    if (nStatus != ENS_OK) return false;
    if (g_pCalls->espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK) return false;
    g_pCalls->espeak_SetSynthCallback(CollectSamples);
    if (g_pCalls->espeak_ng_SetVoiceByName(ESPEAKNG_DEFAULT_VOICE) != ENS_OK) return false;
    g_nSampleRate = g_pCalls->espeak_ng_GetSampleRate();
    if (g_nSampleRate <= 0) return false;
    g_eState = eReady;
    return true;
}
}  // namespace

CSpeech::CSpeech(ISoundOutput& sound) : m_sound(sound)
{
    TRACE_ENTER();
    {
        std::lock_guard<std::mutex> lock(SpeechLock());
        m_bVoice = SetUpEngineLocked();
    }
    // A module that could not be loaded (a broken install) is named with its
    // mend, in the box and in the report.
    const std::string strModule = m_bVoice ? std::string() : SpeechModuleError();
    BX_ASSERT(m_bVoice, "CSpeech::CSpeech - Speech runtime missing" + (strModule.empty() ? "" : "\n" + strModule));
}

CSpeech::~CSpeech() = default;

uint32_t CSpeech::BoostedVolume(uint32_t nVolume)
{
    // Each 16-bit channel is scaled on its own: 0x4000 becomes 0x9000, while 0x8000 would give
    // 73728 and is capped at 0xFFFF.
    const uint32_t nLeft = std::min<uint32_t>((nVolume & 0xFFFF) * 225 / 100, 0xFFFF);
    const uint32_t nRight = std::min<uint32_t>((nVolume >> 16) * 225 / 100, 0xFFFF);
    return nLeft | (nRight << 16);
}

void CSpeech::Speak(const std::string& strText)
{
    TRACE_ENTER();
    if (!m_bVoice) return;
    std::lock_guard<std::mutex> lock(SpeechLock());
    // The device volume is raised only for this text; the samples are played before the old value
    // is restored.
    const uint32_t nVolume = m_sound.GetVolume();
    m_sound.SetVolume(BoostedVolume(nVolume));
    g_pCalls->espeak_SetParameter(espeakVOLUME, 100, 0);
    std::vector<int16_t> samples;
    int nRate = 0;
    if (SynthesizeLocked(strText, samples, nRate)) m_sound.PlaySamples(samples, nRate);
    m_sound.SetVolume(nVolume);
}

bool CSpeech::Synthesize(const std::string& strText, std::vector<int16_t>& samples, int& nRate)
{
    TRACE_ENTER();
    if (!m_bVoice) return false;
    std::lock_guard<std::mutex> lock(SpeechLock());
    return SynthesizeLocked(strText, samples, nRate);
}

bool CSpeech::SynthesizeLocked(const std::string& strText, std::vector<int16_t>& samples, int& nRate)
{
    samples.clear();
    // The rate is set even when nothing is made, so callers always get the engine's rate.
    nRate = g_nSampleRate;
    if (strText.empty()) return false;
    // The length counts the terminating null; the samples vector goes in as user data for
    // CollectSamples.
    const espeak_ERROR nError = g_pCalls->espeak_Synth(strText.c_str(), strText.size() + 1, 0, POS_CHARACTER, 0,
                                                       espeakCHARS_UTF8, nullptr, &samples);
    // Waits for synthesis to end, so the vector holds the whole text before it is checked.
    g_pCalls->espeak_Synchronize();
    return nError == EE_OK && !samples.empty();
}
