// INI files: our own private-profile functions.
//
// Reading follows the classic rules: a missing file, section or key gives the
// default; section and key names compare without regard to (ASCII) case; the
// first matching section and, inside it, the first matching key win; blanks
// (space, tab and carriage return) around names and values are trimmed; one
// pair of matching outer quotes ('...' or "...") is removed from a value; a
// line whose first non-blank character is ';' is a comment; a value is cut to
// 2047 characters, as the classic 2048-character buffer did. Files in UTF-16
// with a byte-order mark and Windows-1252 bytes are readable.
//
// Writing keeps the file's layout: an existing key changes in its own line,
// comments, blank lines and unknown keys stay, a new key goes after the last
// key of its section, a new section goes at the end. Lines end in CR LF (files
// with LF alone are read fine and get CR LF when written). A CR or LF inside a
// written value (or name) becomes a blank, so a value can never add keys or
// sections. A file read as UTF-16 is written back as UTF-8. A key that would
// not read back as that key (empty, beginning with ';' or '[', holding '=')
// or a section name holding ']' is refused: the write returns false.
//
// Each file is cached in memory (so reads do not touch the disk); before every
// use the cache is checked against the file's identity (device, inode, size,
// modification time in nanoseconds) and read again when the file was
// replaced, changed or deleted by someone else. A change made in place that
// keeps the size within one tick of the file-system clock is not seen.
//
// Every write replaces the whole file atomically: a temporary file in the same
// folder, put on the disk, then renamed (AtomicFile.h). Outside a batch each
// write replaces the file at once; inside a CIniBatch all writes to that file
// land in one replace when the outermost batch ends. A crash or a power cut at
// any moment leaves the old or the new file. Writes that change nothing leave
// the file alone. A file that is a symbolic link is replaced, not followed.
//
// While the program's file-write worker runs (FileWriteQueue.h), a replace is
// handed to it with a copy of the content and the write returns at once: the
// replaces of a file land in the order they were made, each still whole and
// on the disk, and reads through this layer see the new content meanwhile.
// A replace that fails there is told to the notice handler (on the worker).
//
// A file that holds no settings the reader understands (NUL bytes, or text
// without any section) is kept as NAME.bad beside it before its first replace,
// which leaves out its lines with NUL bytes.
//
// A file that exists but cannot be read (no permission, a folder, a read error
// part-way) is never replaced: reads give what could be read, every write to
// it fails. A file the user may not write (or that nobody may write, such as
// mode 0444) is not replaced either. Temporary files that a killed program
// left beside a file are removed before its first replace.
//
// Files marked private (IniSetPrivate) are written with mode 0600; other files
// keep their mode (new ones get 0644). All functions may be called from any
// thread; they never report errors to the user themselves (a failed write
// returns false, IniGetFault tells why, and the notice handler hears of it).
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <string>
#include <utility>
#include <vector>

// The private-profile string read: the value of key in section, or the
// default (with its trailing blanks removed) when the file, section or key is
// missing. The result is at most 2047 characters.
std::string GetPrivateProfileString(const std::string& strSection, const std::string& strKey,
                                    const std::string& strDefault, const std::string& strFile);

// The private-profile integer read: the default when the key is missing or
// empty; otherwise the value's optional sign and decimal digits (or 0x and hex
// digits), 0 when there are none.
int GetPrivateProfileInt(const std::string& strSection, const std::string& strKey, int nDefault,
                         const std::string& strFile);

// The whole section at once (the private-profile section read): every key of
// the first section of that name, in file order, with its value read by the
// rules of GetPrivateProfileString (trimmed, outer quotes removed, at most
// 2047 characters). Keys are trimmed and keep their case; a key that occurs twice
// is listed twice (readers take the first). Empty when the file or section is
// missing. One look at the file for the whole section, where one read per
// key would check the file each time.
std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(const std::string& strSection,
                                                                          const std::string& strFile);

// The whole file as this layer holds it (the content of its last write, also
// one still on its way to the disk), in the form a replace writes; false when
// the file exists but cannot be read, or neither exists nor is being written.
bool GetPrivateProfileText(const std::string& strFile, std::string& strText);

// The private-profile write, with the classic null forms:
//   section, key, value      set the key (created when missing);
//   section, key, nullptr    delete the key;
//   section, nullptr         delete the whole section;
//   nullptr, nullptr, nullptr  flush: write out a pending batch of this file
//                              at once and ask the system to put the file on disk.
// Returns false when the file could not be written.
bool WritePrivateProfileString(const char* pszSection, const char* pszKey, const char* pszValue,
                               const std::string& strFile);
inline bool WritePrivateProfileString(const std::string& strSection, const std::string& strKey,
                                      const std::string& strValue, const std::string& strFile)
{
    return WritePrivateProfileString(strSection.c_str(), strKey.c_str(), strValue.c_str(), strFile);
}
// Writes the integer as "%d".
bool WritePrivateProfileInt(const std::string& strSection, const std::string& strKey, int nValue,
                            const std::string& strFile);
// The flush call (all null) for one file.
bool FlushPrivateProfile(const std::string& strFile);

// What went wrong with a file, as errno values (0: nothing): nReadError while
// the file exists but cannot be read (then nothing is written to it),
// nWriteError from the last write that failed (cleared by one that works).
// bNoSettings: the file holds no settings the reader understands (NUL bytes,
// or text without any section); bBadKept: such a file was kept as NAME.bad
// before it was replaced (during this run).
struct structIniFault
{
    int nReadError = 0;
    int nWriteError = 0;
    bool bBadKept = false;
    bool bNoSettings = false;
};
structIniFault IniGetFault(const std::string& strFile);

// The notice handler: called with the file's path, on the writing thread and
// outside the layer's lock, whenever a write to a file failed or the file was
// kept as NAME.bad. The program installs the one that tells the user while
// its statics are built (CoreCode/Foundation/TextFile.cpp).
class CIniNoticeHook : public CProcessHook<CIniNoticeHook, void(const std::string& strFile)>
{
public:
    static constexpr const char* kName = "IniNotice";
};

// Marks a file as holding a secret: it is (re)written with mode 0600 from now on.
void IniSetPrivate(const std::string& strFile);

// Returns once the replaces of the file handed to the file-write worker are
// done (at once when none is on its way, and on the worker itself): for a
// reader of the file's bytes, which then reads what was written.
void IniWaitUntilWritten(const std::string& strFile);

// Drops every cached file (tests; a batch in progress keeps its file).
void IniForgetCache();

// Batch scope: every write to the file made while the (outermost) batch lives
// lands in one atomic replace when it ends. Batches nest. Keep them short and
// on one thread: other threads' writes to the same file join the batch.
class CIniBatch
{
public:
    explicit CIniBatch(const std::string& strFile);
    ~CIniBatch();
    CIniBatch(const CIniBatch&) = delete;
    CIniBatch& operator=(const CIniBatch&) = delete;

    // Ends the batch early (the destructor then does nothing); false when the
    // replace failed.
    bool Commit();

private:
    std::string m_strFile;
    bool m_bOpen = true;
};
