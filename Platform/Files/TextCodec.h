// Text is UTF-8 inside. Readers accept UTF-8, UTF-16 with a byte-order mark,
// and take bytes that are not valid UTF-8 as Windows-1252.
#pragma once

#include <string>
#include <string_view>

// UTF-16 little-endian bytes (no byte-order mark) to UTF-8; unpaired
// surrogates become U+FFFD.
std::string Utf16LeToUtf8(const std::string& strBytes);
// UTF-8 to UTF-16 little-endian bytes (no byte-order mark).
std::string Utf8ToUtf16Le(const std::string& strUtf8);
// Valid UTF-8 stays as it is; every byte that is not part of a valid UTF-8
// sequence is decoded as Windows-1252.
std::string ToUtf8Lenient(const std::string& strBytes);
bool IsValidUtf8(const std::string& strBytes);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& strOut, char32_t cp);
// Decodes one UTF-8 character at nPos (advancing it); invalid bytes give
// their Windows-1252 meaning.
char32_t NextCodePoint(const std::string& str, size_t& nPos);
// Decodes a whole file's bytes: UTF-16LE/BE with a byte-order mark, a UTF-8
// byte-order mark skipped, otherwise lenient UTF-8.
std::string DecodeFileText(const std::string& strBytes);
// Cuts a UTF-8 text to at most nMaxBytes bytes without splitting a character.
std::string CutUtf8(const std::string& str, size_t nMaxBytes);
// Cuts a UTF-8 text to at most nMaxChars characters.
std::string CutUtf8Chars(const std::string& str, size_t nMaxChars);

// ASCII letters without regard to the locale; every other byte (UTF-8
// sequences too) stays as it is.
std::string AsciiLower(std::string_view str);
bool EqualsNoCase(std::string_view a, std::string_view b);

// The text as one line of a text file: up to its first NUL, with CR and LF
// as blanks (a line break would end the line early and start another). A
// null pointer is the empty text.
std::string OneLine(std::string_view str);
inline std::string OneLine(const char* psz) { return OneLine(std::string_view(psz ? psz : "")); }
