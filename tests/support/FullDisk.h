// A disk that fills up, through the file-space hook of Platform/Files/AtomicFile.h:
// while a CFullDisk lives, writes to files whose path ends with the given
// tail (every file for an empty tail) take only the bytes of room left and
// then fail with ENOSPC, as a full disk answers. SetRoom(-1) gives the space
// back.
#pragma once

#include "Platform/Files/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <string>

class CFullDisk
{
public:
    CFullDisk(const std::string& strTail, long nRoom) : m_strTail(strTail), m_nRoom(nRoom) {}
    CFullDisk(const CFullDisk&) = delete;
    CFullDisk& operator=(const CFullDisk&) = delete;

    void SetRoom(long nRoom) { m_nRoom = nRoom; }

private:
    size_t Room(const std::string& strTarget, size_t nBytes)
    {
        const long nRoom = m_nRoom.load();
        if (nRoom < 0 || strTarget.size() < m_strTail.size() ||
            strTarget.compare(strTarget.size() - m_strTail.size(), m_strTail.size(), m_strTail) != 0)
            return nBytes;
        const size_t nTaken = std::min(nBytes, static_cast<size_t>(nRoom));
        m_nRoom -= static_cast<long>(nTaken);
        return nTaken;
    }

    const std::string m_strTail;
    std::atomic<long> m_nRoom;
    // Installed last, taken out first.
    CScopedHook<CFileSpaceHook> m_room{
        [this](const std::string& strTarget, size_t nBytes) { return Room(strTarget, nBytes); }};
};
