/*
 * Collects the link's log lines: level-1 lines go into a ring for the connection window, and every
 * line is appended to a dated file while the link server runs. Add writes a line at once.
 * AddRepeated sums one connection's repeats per kind over one-second windows, or by address when
 * SetOriginAddress has mapped that origin. AddFromAddress sums by address or track key over
 * windows that double up to a minute. FlushRepeated, called periodically, writes the sums of
 * windows that have ended and drops runs that are over. One mutex guards the ring, the file, the
 * stamp source and every summing map.
 */
#include "Network/Link/LinkLog.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"
#include "CoreCode/Singletons/Watch.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/TimeAndThreads/Calendar.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {
// Serialises creation in GetInstance with removal in DestroyInstance, so neither can interleave
// with the other.
std::mutex g_linkLogCreateLock;
}

std::atomic<CLinkLog*> CLinkLog::s_pInstance{nullptr};

CLinkLog* CLinkLog::GetInstance()
{
    // Fast path without the lock; this acquire load pairs with the release store below, so a
    // thread that sees the pointer also sees the finished object.
    CLinkLog* p = s_pInstance.load(std::memory_order_acquire);
    if (p) return p;
    std::lock_guard<std::mutex> guard(g_linkLogCreateLock);
    p = s_pInstance.load(std::memory_order_acquire);
    if (!p) {
        p = new CLinkLog();
        s_pInstance.store(p, std::memory_order_release);
    }
    return p;
}

void CLinkLog::Install()
{
    CLinkLog* pLog = GetInstance();
    CLinkLogSeam::InstallIfNone(pLog);
}

void CLinkLog::DestroyInstance()
{
    TRACE_ENTER();
    std::lock_guard<std::mutex> guard(g_linkLogCreateLock);
    // Cleared first, under the creation lock, so no later GetInstance hands out the pointer being
    // deleted; the seam drops it before the delete.
    CLinkLog* p = s_pInstance.exchange(nullptr);
    if (!p) return;
    CLinkLogSeam::Remove(p);
    delete p;
}

CLinkLog::CLinkLog() : m_fnStamp([] { return CWatch::GetInstance()->GetTime(); }) {}

CLinkLog::~CLinkLog()
{
    if (m_fdLogFile >= 0) ::close(m_fdLogFile);
    CLinkLog* pThis = this;
    // Clears the singleton only while it still points at this object; after DestroyInstance it is
    // already null and this does nothing.
    s_pInstance.compare_exchange_strong(pThis, nullptr);
}

namespace {
const char kTrackKeyPrefix[] = "track ";

// A track's key; an address is never one.
bool IsKeyOfTrack(const std::string& strKey) { return strKey.rfind(kTrackKeyPrefix, 0) == 0; }
}  // namespace

std::string CLinkLog::KeyOfTrack(const std::string& strClientName) { return kTrackKeyPrefix + strClientName; }

std::string CLinkLog::FilePath(const std::string& strDataPath, int nYear, int nMonth, int nDay)
{
    // yy is nYear % 100, so the folder carries four digits of the year and the file name two;
    // month and day are zero-padded to two.
    return strDataPath + CUtil::FormatC("ServerLog/%04d/ServerLog%02d%02d%02d.txt", nYear, nYear % 100, nMonth, nDay);
}

void CLinkLog::Add(const std::string& strText, int nLevel)
{
    TRACE_ENTER();
    // The running flag is read before the log's lock is taken: the server
    // writes lines while it holds locks of its own.
    const bool bServerRunning = LinkRuntime().IsServerRunning();
    const std::string strLine = BlankControlCharacters(strText);
    std::lock_guard<std::mutex> guard(m_lock);
    AddLocked(strLine, nLevel, bServerRunning);
}

void CLinkLog::AddLocked(const std::string& strLine, int nLevel, bool bServerRunning)
{
    if (nLevel == 1) m_ring.Add(strLine);
    if (bServerRunning) WriteToFileLocked(strLine);
}

void CLinkLog::WriteSumLocked(const structRepeat& repeat, bool bServerRunning)
{
    if (repeat.nCount == 0) return;
    AddLocked(repeat.strLast + " [" + std::to_string(repeat.nCount) + " more like this within 1 s]", repeat.nLevel,
              bServerRunning);
}

void CLinkLog::AddRepeated(std::int32_t nOrigin, const std::string& strKind, const std::string& strText, int nLevel)
{
    TRACE_ENTER();
    const bool bServerRunning = LinkRuntime().IsServerRunning();
    std::string strLine = BlankControlCharacters(strText);
    std::lock_guard<std::mutex> guard(m_lock);
    // A connection that has not signed on is summed with its address.
    const auto itAddress = m_originAddresses.find(nOrigin);
    if (itAddress != m_originAddresses.end()) {
        AddFromAddressLocked(itAddress->second, strKind, std::move(strLine), nLevel, bServerRunning);
        return;
    }
    // Stamps are unsigned 32-bit, so nNow - nSince stays right across wrap-around: nSince
    // 4294967000 and nNow 200 give 496, still inside the second.
    const std::uint32_t nNow = m_fnStamp();
    // A new key is default-built here and falls through to write its line; an existing key still
    // inside its second only counts.
    auto [it, bNew] = m_repeats.try_emplace({nOrigin, strKind});
    structRepeat& repeat = it->second;
    if (!bNew && nNow - repeat.nSince < eRepeatWindowMs) {
        ++repeat.nCount;
        repeat.strLast = std::move(strLine);
        repeat.nLevel = nLevel;
        return;
    }
    // The second is over: the old second's sum goes out before the new line, keeping the file in
    // order, and the new line opens a fresh second with nothing counted.
    if (!bNew) WriteSumLocked(repeat, bServerRunning);
    AddLocked(strLine, nLevel, bServerRunning);
    repeat = structRepeat{nNow, 0, std::string(), nLevel};
}

bool CLinkLog::AddFromAddress(const std::string& strAddress, const std::string& strKind, const std::string& strText,
                              int nLevel)
{
    TRACE_ENTER();
    const bool bServerRunning = LinkRuntime().IsServerRunning();
    std::string strLine = BlankControlCharacters(strText);
    std::lock_guard<std::mutex> guard(m_lock);
    return AddFromAddressLocked(strAddress, strKind, std::move(strLine), nLevel, bServerRunning);
}

void CLinkLog::SetOriginAddress(std::int32_t nOrigin, const std::string& strAddress)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An empty address ends the mapping, so that origin's lines are summed per connection again.
    if (strAddress.empty())
        m_originAddresses.erase(nOrigin);
    else
        m_originAddresses[nOrigin] = strAddress;
}

bool CLinkLog::AddFromAddressLocked(const std::string& strAddress, const std::string& strKind, std::string strLine,
                                    int nLevel, bool bServerRunning)
{
    const std::uint32_t nNow = m_fnStamp();
    AddressKey key{strAddress, strKind};
    auto it = m_addressRepeats.find(key);
    if (it == m_addressRepeats.end()) {
        // Beyond the addresses a kind may have at once, the rest are one; a
        // track keeps its name (there are at most 32).
        const bool bTrack = IsKeyOfTrack(strAddress);
        // With 16 addresses of the kind already counted, a further one is redirected to the shared
        // "further addresses" key; if that key already has a window the line is counted there, not
        // written. The shared key is counted in the kind's tally when it is created.
        if (!bTrack && m_addressesOfKind[strKind] >= eAddressesPerKind) {
            key.first = "further addresses";
            it = m_addressRepeats.find(key);
        }
        if (it == m_addressRepeats.end()) {
            if (!bTrack) ++m_addressesOfKind[strKind];
            m_addressRepeats.emplace(key, structAddressRepeat{nNow, eRepeatWindowMs, 0, std::string(), nLevel});
            AddLocked(strLine, nLevel, bServerRunning);
            return true;
        }
    }
    structAddressRepeat& repeat = it->second;
    // Trace: a line at 0 s is written and one at 0.5 s is counted. A line at 1.2 s finds the
    // window over, so the close writes "1 more like this" for 1 s and restarts a 2 s window at 1.2
    // s. This line becomes that window's first count, unwritten.
    if (nNow - repeat.nSince >= repeat.nWindowMs && !CloseAddressWindowLocked(key, repeat, nNow, bServerRunning)) {
        // A quiet minute ended the run: this line begins a new one.
        repeat = structAddressRepeat{nNow, eRepeatWindowMs, 0, std::string(), nLevel};
        AddLocked(strLine, nLevel, bServerRunning);
        return true;
    }
    ++repeat.nCount;
    repeat.strLast = std::move(strLine);
    repeat.nLevel = nLevel;
    return false;
}

bool CLinkLog::CloseAddressWindowLocked(const AddressKey& key, structAddressRepeat& repeat, std::uint32_t nNow,
                                        bool bServerRunning)
{
    // A quiet window doubles too: lines that come every few seconds stay
    // summed; only a minute without any ends the run.
    if (repeat.nCount == 0 && repeat.nWindowMs >= eLongestAddressWindowMs) return false;
    // The sum names the window that just ended, so nWindowMs / 1000 is read before doubling; an
    // empty window doubles without writing a line.
    if (repeat.nCount != 0)
        AddLocked(repeat.strLast + " [" + std::to_string(repeat.nCount) + " more like this from " + key.first +
                      " within " + std::to_string(repeat.nWindowMs / 1000) + " s]",
                  repeat.nLevel, bServerRunning);
    repeat.nSince = nNow;
    // Windows grow 1, 2, 4, 8, 16, 32 s; then 64 s is capped to 60 s and stays there.
    repeat.nWindowMs = std::min<std::uint32_t>(repeat.nWindowMs * 2, eLongestAddressWindowMs);
    repeat.nCount = 0;
    return true;
}

void CLinkLog::FlushRepeated()
{
    const bool bServerRunning = LinkRuntime().IsServerRunning();
    std::lock_guard<std::mutex> guard(m_lock);
    const std::uint32_t nNow = m_fnStamp();
    // Per-connection entries whose second is over get their sum written and are erased, so that
    // connection's next line of the kind counts as new.
    for (auto it = m_repeats.begin(); it != m_repeats.end();) {
        if (nNow - it->second.nSince < eRepeatWindowMs) {
            ++it;
            continue;
        }
        WriteSumLocked(it->second, bServerRunning);
        it = m_repeats.erase(it);
    }
    // Address entries whose window is over are closed. Only a run whose minute passed empty is
    // erased; unless its key is a track, it gives back one of the kind's places, and the kind's
    // tally is dropped at zero.
    for (auto it = m_addressRepeats.begin(); it != m_addressRepeats.end();) {
        if (nNow - it->second.nSince < it->second.nWindowMs ||
            CloseAddressWindowLocked(it->first, it->second, nNow, bServerRunning)) {
            ++it;
            continue;
        }
        if (!IsKeyOfTrack(it->first.first) && --m_addressesOfKind[it->first.second] <= 0)
            m_addressesOfKind.erase(it->first.second);
        it = m_addressRepeats.erase(it);
    }
}

std::string CLinkLog::GetLastLines(int n)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ring.GetLastLines(n);
}

std::string CLinkLog::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_ring.Clear();
    return std::string();
}

bool CLinkLog::HasNewLines()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ring.HasNewLines();
}

void CLinkLog::WriteToFile(const std::string& strText)
{
    std::lock_guard<std::mutex> guard(m_lock);
    WriteToFileLocked(BlankControlCharacters(strText));
}

bool CLinkLog::IsFileOpen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return bFileOpen;
}

std::string CLinkLog::GetFilePath()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strFilePath;
}

void CLinkLog::SetStampSource(StampSource fnStamp)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_fnStamp = std::move(fnStamp);
}

void CLinkLog::WriteToFileLocked(const std::string& strText)
{
    // 1. The file, named by today's date, opened at the first line (never
    //    through a link); a failed open costs this line only, the next one
    //    tries again.
    if (!bFileOpen) {
        // The date is read only here, at opening, so later lines go to this same file even after
        // the date changes.
        const structLocalTime today = GetLocalTimeNow();
        const std::string strPath = FilePath(AppContext().GetDataPath(), today.nYear, today.nMonth, today.nDay);
        CUtil::CreateFolderPath(FolderOf(strPath));
        // O_APPEND puts every write at the file's current end.
        const int fd = OpenStoredFile(strPath, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW);
        if (fd < 0) return;
        m_fdLogFile = fd;
        m_strFilePath = strPath;
        bFileOpen = true;
    }
    // 2. The line with the time of writing and the program's millisecond
    //    stamp, appended with one write.
    const structLocalTime t = GetLocalTimeNow();
    const std::string strLine =
        CUtil::FormatC("%02d:%02d:%02d..%03u - ", t.nHour, t.nMinute, t.nSecond, static_cast<unsigned>(m_fnStamp())) +
        strText + "\r\n";
    size_t nDone = 0;
    // write may take only part of the line. The loop writes the rest from nDone and retries on
    // EINTR; any other error ends it and leaves the line cut short.
    while (nDone < strLine.size()) {
        const ssize_t n = ::write(m_fdLogFile, strLine.data() + nDone, strLine.size() - nDone);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        nDone += static_cast<size_t>(n);
    }
}
