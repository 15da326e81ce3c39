// A disk that fills up, through the write seam of Platform/AtomicFile.h:
// while a CFullDisk lives, writes to files whose path ends with the given
// tail (every file for an empty tail) take only the bytes of room left and
// then fail with ENOSPC, as a full disk answers. SetRoom(-1) gives the space
// back.
#pragma once

#include "Platform/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <string>

class CFullDisk
{
public:
    CFullDisk(const std::string& strTail, long nRoom)
    {
        s_strTail = strTail;
        s_nRoom = nRoom;
        SetFileSpaceHook(&Room);
    }
    ~CFullDisk() { SetFileSpaceHook(nullptr); }
    CFullDisk(const CFullDisk&) = delete;
    CFullDisk& operator=(const CFullDisk&) = delete;

    void SetRoom(long nRoom) { s_nRoom = nRoom; }

private:
    static size_t Room(const std::string& strTarget, size_t nBytes)
    {
        const long nRoom = s_nRoom.load();
        if (nRoom < 0 || strTarget.size() < s_strTail.size() ||
            strTarget.compare(strTarget.size() - s_strTail.size(), s_strTail.size(), s_strTail) != 0)
            return nBytes;
        const size_t nTaken = std::min(nBytes, static_cast<size_t>(nRoom));
        s_nRoom -= static_cast<long>(nTaken);
        return nTaken;
    }
    static inline std::string s_strTail;
    static inline std::atomic<long> s_nRoom{-1};
};
