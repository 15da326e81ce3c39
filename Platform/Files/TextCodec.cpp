/*
 * Turns file bytes into UTF-8 and back, and cuts, folds and flattens UTF-8 strings. DecodeFileText
 * chooses by byte-order mark: UTF-16 in either byte order goes through Utf16LeToUtf8, with
 * big-endian swapped first. Other bytes go through ToUtf8Lenient, which keeps valid UTF-8
 * untouched. When the bytes are not valid UTF-8, NextCodePoint reads each one that fails
 * ValidSequence as a Windows-1252 character. ValidSequence is the one UTF-8 check that the
 * validity test, the lenient reader and Utf8ToUtf16Le all share.
 */
#include "Platform/Files/TextCodec.h"

namespace {
// Windows-1252 0x80..0x9F; 0 where the code page leaves a byte undefined
// (those map to the C1 control of the same value).
const char16_t k1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char32_t From1252(unsigned char b)
{
    // A byte whose table entry is 0 falls through and comes back as itself; bytes outside
    // 0x80..0x9F also map to the same value.
    if (b >= 0x80 && b <= 0x9F && k1252High[b - 0x80] != 0) return k1252High[b - 0x80];
    return b;
}

// Length of the valid UTF-8 sequence at nPos, or 0 when it is not valid.
size_t ValidSequence(const std::string& s, size_t nPos, char32_t& cp)
{
    const unsigned char c0 = static_cast<unsigned char>(s[nPos]);
    if (c0 < 0x80) { cp = c0; return 1; }
    size_t n;
    char32_t min;
    // The lead byte sets the length and its payload bits; min is the smallest code point that
    // needs this length, so overlong forms fail (C0 80 gives 0, below 0x80).
    if ((c0 & 0xE0) == 0xC0) { n = 2; cp = c0 & 0x1F; min = 0x80; }
    else if ((c0 & 0xF0) == 0xE0) { n = 3; cp = c0 & 0x0F; min = 0x800; }
    else if ((c0 & 0xF8) == 0xF0) { n = 4; cp = c0 & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the string is invalid.
    if (nPos + n > s.size()) return 0;
    for (size_t i = 1; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[nPos + i]);
        if ((c & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Surrogates and values above 0x10FFFF are not valid UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}
}  // namespace

void AppendUtf8(std::string& out, char32_t cp)
{
    // The thresholds pick one to four bytes; 0xE9 (below 0x800) becomes C3 A9.
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t NextCodePoint(const std::string& s, size_t& nPos)
{
    char32_t cp = 0;
    size_t n = ValidSequence(s, nPos, cp);
    // An invalid sequence uses up only its first byte, so the next byte gets its own chance to
    // start a valid sequence.
    if (n == 0) {
        cp = From1252(static_cast<unsigned char>(s[nPos]));
        n = 1;
    }
    nPos += n;
    return cp;
}

bool IsValidUtf8(const std::string& s)
{
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        size_t n = ValidSequence(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string ToUtf8Lenient(const std::string& s)
{
    if (IsValidUtf8(s)) return s;
    std::string out;
    // A byte read as Windows-1252 can grow to two or three bytes, so the extra quarter is only a
    // first guess.
    out.reserve(s.size() + s.size() / 4);
    for (size_t i = 0; i < s.size();) AppendUtf8(out, NextCodePoint(s, i));
    return out;
}

std::string Utf16LeToUtf8(const std::string& b)
{
    std::string out;
    out.reserve(b.size());
    // An odd trailing byte is dropped.
    const size_t n = b.size() / 2;
    auto unit = [&](size_t i) -> char32_t {
        return static_cast<unsigned char>(b[2 * i]) | (static_cast<unsigned char>(b[2 * i + 1]) << 8);
    };
    for (size_t i = 0; i < n; ++i) {
        char32_t u = unit(i);
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            char32_t u2 = unit(i + 1);
            if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00));
                ++i;
                continue;
            }
        }
        // A lone surrogate becomes U+FFFD, so no surrogate value reaches AppendUtf8.
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

std::string Utf8ToUtf16Le(const std::string& s)
{
    std::string out;
    out.reserve(s.size() * 2);
    auto put = [&](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (size_t i = 0; i < s.size();) {
        // Input is read leniently, so invalid bytes are written as their Windows-1252 characters.
        char32_t cp = NextCodePoint(s, i);
        // Code points above 0xFFFF become a surrogate pair, the reverse of the combination in
        // Utf16LeToUtf8.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else put(cp);
    }
    return out;
}

std::string DecodeFileText(const std::string& b)
{
    // FF FE marks little-endian UTF-16; the mark itself is not kept.
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE)
        return Utf16LeToUtf8(b.substr(2));
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF) {
        std::string swapped = b.substr(2);
        // Swapping each pair lets one decoder serve both orders; an odd final byte stays unswapped
        // and is then dropped.
        for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
        return Utf16LeToUtf8(swapped);
    }
    // A UTF-8 mark is removed before the lenient read.
    if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xEF && static_cast<unsigned char>(b[1]) == 0xBB &&
        static_cast<unsigned char>(b[2]) == 0xBF)
        return ToUtf8Lenient(b.substr(3));
    return ToUtf8Lenient(b);
}

std::string CutUtf8(const std::string& s, size_t nMax)
{
    if (s.size() <= nMax) return s;
    size_t n = nMax;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

std::string CutUtf8Chars(const std::string& s, size_t nMax)
{
    // Here nMax counts characters; a string of at most nMax bytes cannot hold more characters, so
    // it is returned whole.
    if (s.size() <= nMax) return s;
    size_t nChars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // inside a character
        // The cut falls before the lead byte of character nMax + 1, so exactly nMax characters
        // stay.
        if (nChars == nMax) return s.substr(0, i);
        ++nChars;
    }
    return s;
}

namespace {
// Only ASCII letters fold, so names beyond ASCII compare byte for byte.
char AsciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string AsciiLower(std::string_view str)
{
    std::string s(str);
    for (char& c : s) c = AsciiLowerChar(c);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i])) return false;
    return true;
}

std::string OneLine(std::string_view str)
{
    // Everything from the first NUL on is dropped; without a NUL, find gives npos and substr keeps
    // all.
    std::string s(str.substr(0, str.find('\0')));
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}
