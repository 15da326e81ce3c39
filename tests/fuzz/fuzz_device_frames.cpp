// Decoding of the lap-timer device's reports: whatever bytes arrive, the
// byte-at-a-time decoder gives exactly the reports of a plain reading of the
// protocol, a boot text never exceeds 64 characters, and a lost byte (Reset)
// never lets a partial count through.
#include "CoreCode/Singletons/ChronzetFrameDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
struct Report {
    int event;
    unsigned char kind;
    uint32_t ticks;
    unsigned char status;
    std::string text;
    bool operator==(const Report&) const = default;
};

// The protocol read straight through, as the reader thread's steps describe it.
std::vector<Report> Reference(const uint8_t* p, size_t n)
{
    std::vector<Report> out;
    size_t i = 0;
    auto next = [&](uint8_t& b) {
        if (i >= n) return false;
        b = p[i++];
        return true;
    };
    uint8_t b = 0;
    while (next(b)) {
        if (b != '>') continue;
        uint8_t kind = 0;
        if (!next(kind)) break;
        if (kind == 'W') {
            for (int k = 0; k < 16; ++k)
                if (!next(b)) return out;
        } else if (kind == '?') {
            if (!next(b)) break;
            out.push_back({CChronzetFrameDecoder::eStatus, 0, 0, b, ""});
        } else if (kind == ' ') {
            std::string text;
            bool bDone = false;
            while (!bDone) {
                if (!next(b)) return out;
                if (b == '\n') {
                    out.push_back({CChronzetFrameDecoder::eBootLine, 0, 0, 0, text});
                    bDone = true;
                } else {
                    text.push_back(static_cast<char>(b));
                    if (text.size() == 64) {
                        out.push_back({CChronzetFrameDecoder::eBootAbandoned, 0, 0, 0, text});
                        bDone = true;
                    }
                }
            }
        } else {
            uint32_t ticks = 0;
            for (int k = 0; k < 4; ++k) {
                if (!next(b)) return out;
                ticks = (ticks << 8) | b;
            }
            out.push_back({CChronzetFrameDecoder::eCount, kind, ticks, 0, ""});
        }
    }
    return out;
}
}  // namespace

static std::vector<Report> Decode(CChronzetFrameDecoder& decoder, const uint8_t* data, size_t size)
{
    std::vector<Report> got;
    for (size_t i = 0; i < size; ++i) {
        auto e = decoder.Feed(data[i]);
        if (decoder.GetBootText().size() > CChronzetFrameDecoder::eMaxBootText) std::abort();
        switch (e) {
        case CChronzetFrameDecoder::eNone: break;
        case CChronzetFrameDecoder::eCount: got.push_back({e, decoder.GetKind(), decoder.GetTicks(), 0, ""}); break;
        case CChronzetFrameDecoder::eStatus: got.push_back({e, 0, 0, decoder.GetStatus(), ""}); break;
        default: got.push_back({e, 0, 0, 0, decoder.GetBootText()}); break;
        }
    }
    return got;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CChronzetFrameDecoder decoder;
    if (Decode(decoder, data, size) != Reference(data, size)) std::abort();

    // A lost byte in the middle of a report: after Reset the decoder reads
    // the rest exactly as a fresh one would, nothing of the broken report.
    CChronzetFrameDecoder cut;
    size_t half = size / 2;
    for (size_t i = 0; i < half; ++i) cut.Feed(data[i]);
    cut.Reset();
    if (cut.InReport()) std::abort();
    if (Decode(cut, data + half, size - half) != Reference(data + half, size - half)) std::abort();
    return 0;
}
