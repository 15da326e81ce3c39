// Explicit little-endian reading and writing of fixed-size fields in byte
// buffers (messages and records exchanged with other copies of the program).
// The callers check the buffer bounds; these only move bytes.
#pragma once

#include <bit>
#include <cstdint>

inline void WriteInt32LE(std::uint8_t* p, std::int32_t nValue)
{
    const auto u = static_cast<std::uint32_t>(nValue);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

inline std::uint32_t ReadUInt32LE(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t ReadInt32LE(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(ReadUInt32LE(p));
}

inline void WriteDoubleLE(std::uint8_t* p, double dValue)
{
    const auto u = std::bit_cast<std::uint64_t>(dValue);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

inline double ReadDoubleLE(const std::uint8_t* p)
{
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
    return std::bit_cast<double>(u);
}
