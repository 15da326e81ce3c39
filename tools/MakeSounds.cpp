// Makes the shipped sound files from the sound table:
//   brexovant_make_sounds TABLE LANGUAGE_FOLDER
// Each row "folder|file|say|text" is spoken by the program's speech voice,
// each row "folder|file|tone|segments" is made as tones; the file is written
// to LANGUAGE_FOLDER/folder/file as 16-bit mono WAV.
#include "CoreCode/Announcer/Speech.h"
#include "Platform/Devices/AlsaSoundOutput.h"
#include "Platform/Devices/SoundOutput.h"
#include "Platform/Files/PathUtil.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {
const int kToneRate = 22050;
const double kPi = 3.14159265358979323846;

std::vector<std::string> Split(const std::string& strLine, char cSeparator)
{
    std::vector<std::string> parts;
    std::string strPart;
    std::istringstream in(strLine);
    while (std::getline(in, strPart, cSeparator)) parts.push_back(strPart);
    return parts;
}

// One segment "wave:frequency:milliseconds" appended to the samples.
bool AppendTone(const std::string& strSegment, std::vector<int16_t>& samples, std::minstd_rand& random)
{
    const std::vector<std::string> parts = Split(strSegment, ':');
    if (parts.size() != 3) return false;
    const std::string& strWave = parts[0];
    const double dFrequency = std::atof(parts[1].c_str());
    const int nMs = std::atoi(parts[2].c_str());
    if (nMs <= 0) return false;
    // Multiplying before dividing keeps precision. For example, 250 ms gives 250 * 22050 / 1000 =
    // 5512 samples, with the half sample truncated.
    const size_t nCount = static_cast<size_t>(nMs) * kToneRate / 1000;
    // At 22050 Hz this fade is 110 samples.
    const size_t nFade = kToneRate / 200;  // 5 ms in and out: no clicks
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (size_t i = 0; i < nCount; ++i) {
        const double t = static_cast<double>(i) / kToneRate;
        // The phase is computed from the sample index, so every segment starts at phase zero.
        const double dPhase = 2 * kPi * dFrequency * t;
        double v = 0;
        // The bell is divided by 1.75 (1 + 0.5 + 0.25) to stay within ±1. It decays to e^-4, about
        // 2 %, by the segment's end whatever its length. A "rest" segment leaves v at 0 and gives
        // silence.
        if (strWave == "sine")
            v = std::sin(dPhase);
        else if (strWave == "square")
            v = std::sin(dPhase) >= 0 ? 0.6 : -0.6;
        else if (strWave == "bell")
            v = (std::sin(dPhase) + 0.5 * std::sin(2.76 * dPhase) + 0.25 * std::sin(5.4 * dPhase)) / 1.75 *
                std::exp(-4.0 * t * 1000.0 / nMs);
        else if (strWave == "noise")
            v = noise(random) * (0.6 + 0.4 * std::sin(2 * kPi * 3 * t));
        else if (strWave != "rest")
            return false;
        double dEnvelope = 1.0;
        if (i < nFade) dEnvelope = static_cast<double>(i) / nFade;
        // This linear ramp runs from 0 at the first sample to 1/110 at the last. In a segment
        // shorter than two fades, the fade-out overrides the fade-in.
        if (nCount - i < nFade) dEnvelope = static_cast<double>(nCount - i) / nFade;
        // The 0.7 headroom keeps the peak near 22937, well inside int16.
        samples.push_back(static_cast<int16_t>(std::lround(v * dEnvelope * 0.7 * 32767)));
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TABLE LANGUAGE_FOLDER\n", argv[0]);
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const std::string strRoot = WithTrailingSlash(argv[2]);
    CAlsaSoundOutput sound("null");  // the voice is only asked for samples
    CSpeech speech(sound);
    // The fixed seed makes noise segments identical on every run. The generator is shared by all
    // rows, so a row's noise depends on the noise rows before it.
    std::minstd_rand random(20240611);
    std::string strLine;
    int nLine = 0, nMade = 0;
    while (std::getline(table, strLine)) {
        ++nLine;
        // Dropping the trailing carriage return lets tables saved with CRLF line endings parse the
        // same.
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        if (strLine.empty() || strLine[0] == '#') continue;
        const std::vector<std::string> fields = Split(strLine, '|');
        std::vector<int16_t> samples;
        int nRate = kToneRate;
        // The file field must be non-empty and equal to its own PlainFileName, or the row is
        // rejected.
        bool bOk = fields.size() == 4 && !PlainFileName(fields[1]).empty() && PlainFileName(fields[1]) == fields[1];
        if (bOk && fields[2] == "say") {
            // Synthesize may replace nRate with the voice's own rate, and that rate is what the
            // WAV header gets.
            bOk = speech.Synthesize(fields[3], samples, nRate);
        } else if (bOk && fields[2] == "tone") {
            for (const std::string& strSegment : Split(fields[3], ' '))
                if (!strSegment.empty()) bOk = bOk && AppendTone(strSegment, samples, random);
            // A tone row whose segments are all empty yields no samples and is rejected.
            bOk = bOk && !samples.empty();
        } else {
            bOk = false;
        }
        const std::string strFolder = strRoot + fields.at(0) + "/";
        if (bOk) bOk = CreateFolders(strFolder) && WriteWaveFile(strFolder + fields[1], samples, nRate);
        // The first bad row ends the run with exit code 1, and files written for earlier rows stay
        // on disk.
        if (!bOk) {
            std::fprintf(stderr, "%s:%d: cannot make this row\n", argv[1], nLine);
            return 1;
        }
        ++nMade;
    }
    std::printf("%d sound files made\n", nMade);
    return 0;
}
