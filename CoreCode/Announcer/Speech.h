// The speech voice: free texts synthesised by espeak-ng (its default voice,
// reached through the speech module, SpeechLibrary.h) and played through the
// sound layer. Texts are UTF-8.
//
// espeak-ng keeps global state, so every use of it, in any CSpeech, runs
// behind one lock; a whole Speak (volume, synthesis, playing) holds it, so two
// voices never talk at once nor mix up the volume they put back. The library
// is set up by the first voice and stays for the rest of the process.
#pragma once

#include "CoreCode/Announcer/Speaker.h"
#include "Platform/Devices/SoundOutput.h"

#include <cstdint>
#include <string>
#include <vector>

class CSpeech : public ISpeaker
{
public:
    // Without voice data (or the speech module) the program ends with the fatal check
    // "CSpeech::CSpeech - Speech runtime missing"; a module that could not be
    // loaded is named on the next line, with its mend.
    explicit CSpeech(ISoundOutput& sound);
    ~CSpeech() override;
    CSpeech(const CSpeech&) = delete;
    CSpeech& operator=(const CSpeech&) = delete;

    // Speaks the text to its end, the sound layer's volume raised meanwhile.
    void Speak(const std::string& strText) override;
    // The text as 16-bit mono samples; false when nothing could be made.
    bool Synthesize(const std::string& strText, std::vector<int16_t>& samples, int& nRate);

    // The raised volume of speech: each channel x 225 / 100, at most 0xFFFF.
    static uint32_t BoostedVolume(uint32_t nVolume);

private:
    bool SynthesizeLocked(const std::string& strText, std::vector<int16_t>& samples, int& nRate);

    ISoundOutput& m_sound;
    bool m_bVoice = false;
};
