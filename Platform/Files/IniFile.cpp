#include "Platform/Files/IniFile.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/IniReadOnly.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

const size_t kMaxValueChars = 2047;  // the classic 2048-character buffer less its NUL

struct structLine
{
    std::string strText;      // the line without its line end
    std::string strKeyLower;  // key lines: the trimmed key in lower case; empty otherwise
};

struct structSection
{
    std::string strNameLower;
    bool bHeader = false;                  // false only for the lines before the first section
    std::vector<structLine> lines;         // the header line first when bHeader
    size_t nLastKey = 0;                   // index of the last key line, or of the header
    std::unordered_map<std::string, size_t> keyIndex;  // first line of each key
    bool bIndexValid = false;
};

struct structIdentity
{
    bool bExists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeSec = 0;
    int64_t mtimeNsec = 0;

    bool operator==(const structIdentity& o) const
    {
        if (bExists != o.bExists) return false;
        if (!bExists) return true;
        return dev == o.dev && ino == o.ino && size == o.size && mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec;
    }
};

struct structIniData
{
    bool bLoaded = false;
    structIdentity id;
    std::vector<structSection> sections;  // [0]: the lines before the first section header
    std::unordered_map<std::string, size_t> sectionIndex;  // first section of each name
    bool bSectionIndexValid = false;
    bool bCanonical = true;  // the file on disk is exactly what we would write
    bool bDirty = false;     // changed in memory, not yet written
    int nBatch = 0;
    // The file exists but could not be read whole (errno): the cache holds
    // what was read, and the file is never written while this holds.
    int nReadError = 0;
    int nWriteError = 0;     // errno of the last write that failed; 0 after one that worked
    bool bTempsSwept = false;  // temporary files left by a killed program removed
    // The file on disk holds no settings the reader understands (NUL bytes,
    // or no line in a section): it is kept as NAME.bad before it is replaced.
    bool bJunk = false;
    bool bBadKept = false;     // a bad copy was kept during this run
    bool bNoticeDue = false;   // the notice handler has not heard of it yet
    // Replaces handed to the file-write worker and not yet done: the cache
    // holds what they write, so the file on disk is not read meanwhile.
    int nPending = 0;
};

std::mutex g_iniLock;
std::unordered_map<std::string, std::unique_ptr<structIniData>> g_files;
std::unordered_set<std::string> g_privateFiles;
// Files only read for now, each by one thread (CIniReadOnly).
std::unordered_multimap<std::string, std::thread::id> g_readOnly;

// A carriage return is a blank too: lines that end in CR CR LF (a line-end
// conversion applied twice) give clean names and values.
bool IsIniBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view TrimIniBlanks(std::string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && IsIniBlank(s[a])) ++a;
    while (b > a && IsIniBlank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

bool ParseHeader(std::string_view trimmed, std::string& strNameLower)
{
    if (trimmed.empty() || trimmed[0] != '[') return false;
    size_t nClose = trimmed.find(']');
    if (nClose == std::string_view::npos) return false;
    strNameLower = AsciiLower(TrimIniBlanks(trimmed.substr(1, nClose - 1)));
    return true;
}

// The trimmed key of a key line; empty for comments, blank lines and lines without '='.
std::string_view KeyOf(std::string_view line)
{
    std::string_view t = TrimIniBlanks(line);
    if (t.empty() || t[0] == ';') return std::string_view();
    size_t nEq = t.find('=');
    if (nEq == std::string_view::npos) return std::string_view();
    return TrimIniBlanks(t.substr(0, nEq));
}

std::string ValueOf(std::string_view line)
{
    size_t nEq = line.find('=');
    std::string_view v = TrimIniBlanks(line.substr(nEq + 1));
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
    return CutUtf8Chars(std::string(v), kMaxValueChars);
}

// A line that holds a NUL byte (a damaged file) is no key line: it is left
// out when the file is replaced, so it is never read either.
void AddLine(structSection& sec, std::string strText)
{
    structLine line;
    const std::string_view key =
        strText.find('\0') == std::string::npos ? KeyOf(strText) : std::string_view();
    if (!key.empty()) line.strKeyLower = AsciiLower(key);
    line.strText = std::move(strText);
    if (!line.strKeyLower.empty()) sec.nLastKey = sec.lines.size();
    sec.lines.push_back(std::move(line));
}

void Parse(structIniData& data, const std::string& strBytes)
{
    data.sections.clear();
    data.sections.emplace_back();
    data.bSectionIndexValid = false;
    const std::string strText = DecodeFileText(strBytes);
    bool bCanonical = strText == strBytes;
    bool bAnyText = false;    // a line that is neither blank nor a comment
    bool bAnySection = false;
    size_t nPos = 0;
    while (nPos < strText.size()) {
        size_t nEnd = strText.find('\n', nPos);
        size_t nNext;
        if (nEnd == std::string::npos) {
            nEnd = strText.size();
            nNext = nEnd;
            bCanonical = false;  // no line end on the last line
        } else {
            nNext = nEnd + 1;
        }
        if (nEnd > nPos && strText[nEnd - 1] == '\r') --nEnd;
        else if (nNext != nEnd) bCanonical = false;  // LF alone
        std::string strLine = strText.substr(nPos, nEnd - nPos);
        nPos = nNext;
        std::string strName;
        const std::string_view trimmed = TrimIniBlanks(strLine);
        if (!trimmed.empty() && trimmed[0] != ';') bAnyText = true;
        if (ParseHeader(trimmed, strName)) {
            bAnySection = true;
            structSection sec;
            sec.strNameLower = std::move(strName);
            sec.bHeader = true;
            sec.lines.push_back({std::move(strLine), std::string()});
            data.sections.push_back(std::move(sec));
        } else {
            AddLine(data.sections.back(), std::move(strLine));
        }
    }
    data.bCanonical = bCanonical;
    data.bJunk = strText.find('\0') != std::string::npos || (bAnyText && !bAnySection);
}

std::string Serialize(const structIniData& data)
{
    size_t nSize = 0;
    for (const structSection& sec : data.sections)
        for (const structLine& line : sec.lines) nSize += line.strText.size() + 2;
    std::string s;
    s.reserve(nSize);
    for (const structSection& sec : data.sections)
        for (const structLine& line : sec.lines) {
            s += line.strText;
            s += "\r\n";
        }
    return s;
}

structIdentity IdentityOf(const struct stat& st)
{
    structIdentity id;
    id.bExists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    return id;
}

structIdentity StatIdentity(const std::string& strPath)
{
    struct stat st;
    if (::stat(strPath.c_str(), &st) != 0) return structIdentity();
    return IdentityOf(st);
}

// A file that is missing reads as empty. One that exists but cannot be read
// (no permission, a folder, a read error part-way) is no empty file: the cache
// keeps the whole lines read before the error and the file is marked unreadable.
void Load(structIniData& data, const std::string& strPath)
{
    data.bLoaded = true;
    data.bDirty = false;
    data.id = structIdentity();
    data.nReadError = 0;
    std::string strBytes;
    // Whatever stands at its name is opened without waiting; only a plain
    // file is read (a FIFO there is a file that cannot be read).
    int fd = OpenStoredFile(strPath, O_RDONLY);
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0) {
            data.id = IdentityOf(st);
            char buf[65536];
            for (;;) {
                ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) data.nReadError = errno;
                if (n <= 0) break;
                strBytes.append(buf, static_cast<size_t>(n));
            }
        } else {
            data.nReadError = errno;
        }
        ::close(fd);
    } else if (errno != ENOENT && errno != ENOTDIR) {
        data.nReadError = errno;
        data.id = StatIdentity(strPath);
    }
    if (data.nReadError != 0) {
        const size_t nLastEnd = strBytes.find_last_of('\n');
        strBytes.resize(nLastEnd == std::string::npos ? 0 : nLastEnd + 1);
    }
    Parse(data, strBytes);
    if (data.nReadError != 0) data.bJunk = false;  // never written anyway
}

// The cached file, read again when the file on disk is not the one cached.
// A batch with pending writes keeps its content.
structIniData& Fresh(const std::string& strPath)
{
    std::unique_ptr<structIniData>& p = g_files[strPath];
    if (!p) p = std::make_unique<structIniData>();
    if (p->bDirty || p->nPending > 0) return *p;
    if (!p->bLoaded || !(StatIdentity(strPath) == p->id)) Load(*p, strPath);
    return *p;
}

void RecountLastKey(structSection& sec);

// Lines that hold a NUL byte are no text: a file damaged by a crash of the
// system (blocks of zeros) keeps its sections and keys without them.
void DropLinesWithNul(structIniData& data)
{
    for (structSection& sec : data.sections) {
        // The header stays; zeros after its name are cut off, so the file
        // written is no damaged file again.
        if (sec.bHeader && !sec.lines.empty()) {
            std::string& strHeader = sec.lines.front().strText;
            const size_t nNul = strHeader.find('\0');
            if (nNul != std::string::npos && strHeader.find(']') < nNul) strHeader.resize(nNul);
        }
        // A section without a NUL keeps every line as it is.
        const auto first = sec.lines.begin() + (sec.bHeader && !sec.lines.empty() ? 1 : 0);
        const auto end = std::remove_if(first, sec.lines.end(), [](const structLine& line) {
            return line.strText.find('\0') != std::string::npos;
        });
        if (end == sec.lines.end()) continue;
        sec.lines.erase(end, sec.lines.end());
        sec.bIndexValid = false;
        RecountLastKey(sec);
    }
}

// Writes the cached content to a temporary file and renames it over the file
// (over a symbolic link too: the link is replaced, not followed). A file that
// could not be read as settings is kept beside it first. 0, or the errno of
// the step that failed.
// The mode a replace gives the file: its own, 0644 for a new one, 0600 for a
// private one.
mode_t ReplaceMode(const std::string& strPath, bool bPrivate)
{
    mode_t nMode = 0644;
    struct stat st;
    if (::lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) nMode = st.st_mode & 07777;
    return bPrivate ? 0600 : nMode;
}

// Puts the bytes in place of the file whole; 0 (and the new file's identity),
// or the errno of the step that failed.
int PutBytesInPlace(const std::string& strPath, const std::string& strBytes, mode_t nMode, structIdentity& id)
{
    CWholeFileWriter writer(strPath);
    if (!writer.Open() || !writer.WriteWhole(strBytes) || !writer.Commit(nMode)) return writer.Error();
    id = IdentityOf(writer.Stat());
    return 0;
}

int ReplaceFile(structIniData& data, const std::string& strPath)
{
    if (int nError = CheckReplaceAllowed(strPath)) return nError;
    const mode_t nMode = ReplaceMode(strPath, g_privateFiles.count(strPath) != 0);
    if (!data.bTempsSwept) {
        RemoveStaleTempFiles(strPath);
        data.bTempsSwept = true;
    }
    if (data.bJunk) {
        if (!KeepBadCopy(strPath)) return errno != 0 ? errno : EIO;
        data.bBadKept = true;
        data.bNoticeDue = true;
        DropLinesWithNul(data);  // what the reader understood stays
    }
    structIdentity id;
    if (int nError = PutBytesInPlace(strPath, Serialize(data), nMode, id)) return nError;
    data.id = id;
    data.bJunk = false;
    return 0;
}

bool CommitBehind(structIniData& data, const std::string& strPath);

// Replaces the file with the cached content: behind the caller when the
// file-write worker runs, else at once.
bool Commit(structIniData& data, const std::string& strPath)
{
    if (data.nReadError == 0 && !data.bJunk && CommitBehind(data, strPath)) return true;
    const int nError = data.nReadError != 0 ? data.nReadError : ReplaceFile(data, strPath);
    data.bDirty = false;
    data.nWriteError = nError;
    if (nError != 0) data.bNoticeDue = true;
    if (nError == 0) {
        data.bCanonical = true;
    } else {
        data.bLoaded = false;  // the disk is the truth: read it again next time
    }
    return nError == 0;
}

structSection* FindSection(structIniData& data, const std::string& strNameLower)
{
    if (!data.bSectionIndexValid) {
        data.sectionIndex.clear();
        for (size_t i = 1; i < data.sections.size(); ++i) data.sectionIndex.emplace(data.sections[i].strNameLower, i);
        data.bSectionIndexValid = true;
    }
    auto it = data.sectionIndex.find(strNameLower);
    return it == data.sectionIndex.end() ? nullptr : &data.sections[it->second];
}

structLine* FindKey(structSection& sec, const std::string& strKeyLower, size_t* pnIndex = nullptr)
{
    if (!sec.bIndexValid) {
        sec.keyIndex.clear();
        for (size_t i = 0; i < sec.lines.size(); ++i)
            if (!sec.lines[i].strKeyLower.empty()) sec.keyIndex.emplace(sec.lines[i].strKeyLower, i);
        sec.bIndexValid = true;
    }
    auto it = sec.keyIndex.find(strKeyLower);
    if (it == sec.keyIndex.end()) return nullptr;
    if (pnIndex) *pnIndex = it->second;
    return &sec.lines[it->second];
}

void RecountLastKey(structSection& sec)
{
    sec.nLastKey = 0;
    for (size_t i = 0; i < sec.lines.size(); ++i)
        if (!sec.lines[i].strKeyLower.empty()) sec.nLastKey = i;
}

// Applies one write to the cache; true when the content changed. Section,
// key and value are made one line each: CR and LF would end the line early
// and let a value add keys or sections.
bool Apply(structIniData& data, const char* pszSection, const char* pszKey, const char* pszValue)
{
    const std::string strSection = OneLine(pszSection);
    const std::string strSectionLower = AsciiLower(TrimIniBlanks(strSection));
    structSection* pSec = FindSection(data, strSectionLower);
    if (!pszKey) {  // delete the section
        if (!pSec) return false;
        std::vector<structSection> kept;
        kept.reserve(data.sections.size());
        for (size_t i = 0; i < data.sections.size(); ++i)
            if (i == 0 || data.sections[i].strNameLower != strSectionLower) kept.push_back(std::move(data.sections[i]));
        data.sections = std::move(kept);
        data.bSectionIndexValid = false;
        return true;
    }
    const std::string strKey = OneLine(pszKey);
    const std::string strKeyLower = AsciiLower(TrimIniBlanks(strKey));
    if (!pszValue) {  // delete the key
        size_t nIndex = 0;
        if (!pSec || !FindKey(*pSec, strKeyLower, &nIndex)) return false;
        pSec->lines.erase(pSec->lines.begin() + static_cast<std::ptrdiff_t>(nIndex));
        pSec->bIndexValid = false;
        RecountLastKey(*pSec);
        return true;
    }
    const std::string strValue = OneLine(pszValue);
    if (!pSec) {
        structSection sec;
        sec.strNameLower = strSectionLower;
        sec.bHeader = true;
        sec.lines.push_back({"[" + std::string(TrimIniBlanks(strSection)) + "]", std::string()});
        AddLine(sec, std::string(TrimIniBlanks(strKey)) + "=" + strValue);
        data.sections.push_back(std::move(sec));
        data.bSectionIndexValid = false;
        return true;
    }
    if (structLine* pLine = FindKey(*pSec, strKeyLower)) {
        std::string strNew = std::string(KeyOf(pLine->strText)) + "=" + strValue;
        if (strNew == pLine->strText) return false;
        pLine->strText = std::move(strNew);
        return true;
    }
    const size_t nAt = pSec->nLastKey + 1;  // after the last key, or after the header
    structLine line{std::string(TrimIniBlanks(strKey)) + "=" + strValue, strKeyLower};
    pSec->lines.insert(pSec->lines.begin() + static_cast<std::ptrdiff_t>(nAt), std::move(line));
    pSec->nLastKey = nAt;
    if (pSec->bIndexValid) pSec->keyIndex.emplace(strKeyLower, nAt);
    return true;
}

// A key line written for this section and key is read back as that key: the
// key is not empty, is no comment and holds no '=', the section name no ']'.
bool ReadsBackAsKey(const char* pszSection, const char* pszKey)
{
    const std::string strKey = OneLine(pszKey);
    const std::string_view key = TrimIniBlanks(strKey);
    if (key.empty() || key[0] == ';' || key[0] == '[' || key.find('=') != std::string_view::npos) return false;
    return OneLine(pszSection).find(']') == std::string::npos;
}

bool SyncToDisk(const std::string& strPath)
{
    int fd = OpenStoredFile(strPath, O_RDONLY);
    if (fd < 0) return false;
    bool bOk = ::fsync(fd) == 0;
    ::close(fd);
    return bOk;
}

// Hands a file whose write failed, or that was kept as bad, to the notice
// handler once the layer's lock is released (declare it before the lock).
class CNoticeAfterUnlock
{
public:
    ~CNoticeAfterUnlock()
    {
        if (!m_strPath.empty())
            if (const CIniNoticeHook::Function& fn = CIniNoticeHook::Get()) fn(m_strPath);
    }
    // Under the lock.
    void Take(structIniData& data, const std::string& strPath)
    {
        if (!data.bNoticeDue) return;
        data.bNoticeDue = false;
        m_strPath = strPath;
    }

private:
    std::string m_strPath;
};

// The worker's half of a replace handed over by CommitBehind: the bytes
// copied then are put in place, and the cache learns the new file's identity
// (or the failure, which the notice handler hears of).
void ReplaceBehind(const std::string& strPath, const std::string& strBytes, bool bPrivate, bool bSweep)
{
    int nError = CheckReplaceAllowed(strPath);
    if (nError == 0 && bSweep) RemoveStaleTempFiles(strPath);
    structIdentity id;
    if (nError == 0) nError = PutBytesInPlace(strPath, strBytes, ReplaceMode(strPath, bPrivate), id);
    CNoticeAfterUnlock notice;
    std::lock_guard<std::mutex> lock(g_iniLock);
    auto it = g_files.find(strPath);
    if (it == g_files.end()) return;
    structIniData& data = *it->second;
    if (data.nPending > 0) --data.nPending;
    data.nWriteError = nError;
    if (nError == 0) {
        data.id = id;
    } else {
        data.bNoticeDue = true;
        // As after a replace that failed at once: the disk is the truth.
        if (data.nPending == 0 && !data.bDirty) data.bLoaded = false;
    }
    notice.Take(data, strPath);
}

// Hands the replace to the file-write worker with a copy of the content;
// false (nothing changed) when no worker takes it. Under the layer's lock,
// so replaces of one file are handed over in the order they were made.
bool CommitBehind(structIniData& data, const std::string& strPath)
{
    IFileWriteQueue& queue = FileWriteQueue();
    if (!queue.IsBehind()) return false;
    const bool bPrivate = g_privateFiles.count(strPath) != 0;
    const bool bSweep = !data.bTempsSwept;
    if (!queue.QueueBehind([strPath, strBytes = Serialize(data), bPrivate, bSweep] {
            ReplaceBehind(strPath, strBytes, bPrivate, bSweep);
        }))
        return false;
    data.bTempsSwept = true;
    data.bDirty = false;
    data.bCanonical = true;
    ++data.nPending;
    return true;
}

bool IsReadOnlyHere(const std::string& strPath)
{
    const auto range = g_readOnly.equal_range(strPath);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == std::this_thread::get_id()) return true;
    return false;
}

bool FlushLocked(const std::string& strPath)
{
    structIniData& data = Fresh(strPath);
    if (data.nReadError != 0) return false;
    bool bOk = true;
    if (data.bDirty) bOk = Commit(data, strPath);
    // A replace is put on the disk as it is made: the worker's too.
    if (data.nPending > 0) return bOk;
    if (data.id.bExists) bOk = SyncToDisk(strPath) && bOk;
    return bOk;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& strSection, const std::string& strKey,
                                    const std::string& strDefault, const std::string& strFile)
{
    const std::string strPath = ToNativePath(strFile);
    {
        std::lock_guard<std::mutex> lock(g_iniLock);
        structIniData& data = Fresh(strPath);
        if (structSection* pSec = FindSection(data, AsciiLower(TrimIniBlanks(strSection))))
            if (structLine* pLine = FindKey(*pSec, AsciiLower(TrimIniBlanks(strKey)))) return ValueOf(pLine->strText);
    }
    std::string_view def = strDefault;
    while (!def.empty() && IsIniBlank(def.back())) def.remove_suffix(1);
    return CutUtf8Chars(std::string(def), kMaxValueChars);
}

std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(const std::string& strSection,
                                                                          const std::string& strFile)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::string strPath = ToNativePath(strFile);
    std::lock_guard<std::mutex> lock(g_iniLock);
    structIniData& data = Fresh(strPath);
    if (structSection* pSec = FindSection(data, AsciiLower(TrimIniBlanks(strSection)))) {
        pairs.reserve(pSec->lines.size());
        for (const structLine& line : pSec->lines)
            if (!line.strKeyLower.empty()) pairs.emplace_back(std::string(KeyOf(line.strText)), ValueOf(line.strText));
    }
    return pairs;
}

bool GetPrivateProfileText(const std::string& strFile, std::string& strText)
{
    const std::string strPath = ToNativePath(strFile);
    std::lock_guard<std::mutex> lock(g_iniLock);
    structIniData& data = Fresh(strPath);
    if (data.nReadError != 0 || !(data.id.bExists || data.nPending > 0 || data.bDirty)) return false;
    strText = Serialize(data);
    return true;
}

int GetPrivateProfileInt(const std::string& strSection, const std::string& strKey, int nDefault,
                         const std::string& strFile)
{
    const std::string s = GetPrivateProfileString(strSection, strKey, std::string(), strFile);
    if (s.empty()) return nDefault;
    size_t i = 0;
    bool bMinus = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) bMinus = s[i++] == '-';
    int nBase = 10;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        nBase = 16;
        i += 2;
    }
    int64_t n = 0;
    for (; i < s.size(); ++i) {
        int d;
        const char c = s[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (nBase == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (nBase == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        n = n * nBase + d;
        if (n > static_cast<int64_t>(INT_MAX) + 1) n = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (bMinus) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    return static_cast<int>(n);
}

bool WritePrivateProfileString(const char* pszSection, const char* pszKey, const char* pszValue,
                               const std::string& strFile)
{
    const std::string strPath = ToNativePath(strFile);
    CNoticeAfterUnlock notice;
    std::lock_guard<std::mutex> lock(g_iniLock);
    if (IsReadOnlyHere(strPath)) return true;  // only read: what is written is dropped
    if (!pszSection) {
        const bool bOk = FlushLocked(strPath);
        notice.Take(Fresh(strPath), strPath);
        return bOk;
    }
    if (pszKey && pszValue && !ReadsBackAsKey(pszSection, pszKey)) return false;
    structIniData& data = Fresh(strPath);
    if (data.nReadError != 0) {  // never replace what could not be read
        data.bNoticeDue = true;
        notice.Take(data, strPath);
        return false;
    }
    const bool bChanged = Apply(data, pszSection, pszKey, pszValue);
    if (!bChanged && data.bCanonical) return true;
    data.bDirty = true;
    if (data.nBatch > 0) return true;
    const bool bOk = Commit(data, strPath);
    notice.Take(data, strPath);
    return bOk;
}

bool WritePrivateProfileInt(const std::string& strSection, const std::string& strKey, int nValue,
                            const std::string& strFile)
{
    return WritePrivateProfileString(strSection, strKey, std::to_string(nValue), strFile);
}

bool FlushPrivateProfile(const std::string& strFile)
{
    return WritePrivateProfileString(nullptr, nullptr, nullptr, strFile);
}

structIniFault IniGetFault(const std::string& strFile)
{
    const std::string strPath = ToNativePath(strFile);
    std::lock_guard<std::mutex> lock(g_iniLock);
    const structIniData& data = Fresh(strPath);
    return structIniFault{data.nReadError, data.nWriteError, data.bBadKept, data.bJunk};
}

CIniReadOnly::CIniReadOnly(const std::string& strFile) : m_strFile(ToNativePath(strFile))
{
    std::lock_guard<std::mutex> lock(g_iniLock);
    g_readOnly.emplace(m_strFile, std::this_thread::get_id());
}

CIniReadOnly::~CIniReadOnly()
{
    std::lock_guard<std::mutex> lock(g_iniLock);
    const auto range = g_readOnly.equal_range(m_strFile);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == std::this_thread::get_id()) {
            g_readOnly.erase(it);
            break;
        }
}

void IniSetPrivate(const std::string& strFile)
{
    std::lock_guard<std::mutex> lock(g_iniLock);
    g_privateFiles.insert(ToNativePath(strFile));
}

void IniWaitUntilWritten(const std::string& strFile)
{
    const std::string strPath = ToNativePath(strFile);
    {
        std::lock_guard<std::mutex> lock(g_iniLock);
        const auto it = g_files.find(strPath);
        if (it == g_files.end() || it->second->nPending == 0) return;
    }
    DrainFileWrites();
}

void IniForgetCache()
{
    std::lock_guard<std::mutex> lock(g_iniLock);
    for (auto it = g_files.begin(); it != g_files.end();) {
        if (it->second->nBatch > 0 || it->second->nPending > 0) ++it;
        else it = g_files.erase(it);
    }
}

CIniBatch::CIniBatch(const std::string& strFile) : m_strFile(ToNativePath(strFile))
{
    std::lock_guard<std::mutex> lock(g_iniLock);
    ++Fresh(m_strFile).nBatch;
}

CIniBatch::~CIniBatch()
{
    Commit();
}

bool CIniBatch::Commit()
{
    if (!m_bOpen) return true;
    m_bOpen = false;
    CNoticeAfterUnlock notice;
    std::lock_guard<std::mutex> lock(g_iniLock);
    std::unique_ptr<structIniData>& p = g_files[m_strFile];
    if (!p) return true;
    if (p->nBatch > 0) --p->nBatch;
    if (p->nBatch > 0 || !p->bDirty) return true;
    const bool bOk = ::Commit(*p, m_strFile);
    notice.Take(*p, m_strFile);
    return bOk;
}
