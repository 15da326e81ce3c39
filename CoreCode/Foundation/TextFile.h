// Text files: read whole (UTF-16 with a byte-order mark and Windows-1252
// bytes become UTF-8), appended to, written in one call; factory templates
// copied into place.
#pragma once

#include <string>

class CTextFile
{
public:
    // Open flags, as those of the classic file class.
    enum : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
    };

    CTextFile() = default;
    ~CTextFile() { Close(); }
    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;

    // A file opened for writing is opened for appending (every write lands at
    // the end) and never through a symbolic link.
    bool Open(const std::string& strPath, unsigned nFlags);
    bool ReadAll(std::string& strText);
    // Appends the text with one write call: in UTF-16 when the file begins
    // with 0xFF (the wide mode), else as it is. The text lands whole or not
    // at all: when the disk takes only a part (full), that part is cut off
    // again and false returned with errno telling why.
    bool WriteString(const std::string& strText);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    bool IsWide() const { return m_bWide; }
    // The open file's descriptor (-1 when closed), for putting it on the disk.
    int Descriptor() const { return m_fd; }

    // True when the file can be opened for reading. A missing file is created
    // empty (told as WriteTextFile tells when that fails); an existing file
    // that cannot be read is told (ReportUnreadableFile) and never replaced.
    static bool EnsureFileExists(const std::string& strPath);

private:
    std::string m_strPath;
    unsigned m_nFlags = 0;
    int m_fd = -1;
    bool m_bWide = false;
};

// Puts the text in place of the file whole (AtomicFile.h: a temporary file
// beside it, put on the disk and renamed over it; a link is replaced, a file
// the user may not write is refused). On failure, unless bQuiet, tells the
// user (texts 242 and 738) and returns false; the system's reason goes to
// *pnError when asked for.
bool WriteTextFile(const std::string& strPath, const std::string& strText, bool bQuiet, int* pnError = nullptr);
// What WriteTextFile tells when the file cannot be written: text 242, the
// path, the system's reason and text 738; for a disk that is full or refuses
// writes (ENOSPC, EDQUOT, EFBIG, EROFS, EIO) the reason alone, without 738.
std::string WorkFileErrorText(const std::string& strPath, int nError);
// The whole file as UTF-8 text; empty when it cannot be opened.
std::string ReadWholeTextFile(const std::string& strPath);
// Copies data folder + factory folder + factory file to data folder + folder
// + file when the target is missing; never overwrites. The copy goes through
// a temporary file, so the target appears whole or not at all.
bool EnsureFileFromFactory(const std::string& strFolder, const std::string& strFile,
                           const std::string& strFactoryFolder, const std::string& strFactoryFile);
bool EnsureTemplateFromFactory(const std::string& strFolder, const std::string& strFile,
                               const std::string& strFactoryFolder);
bool LoadTemplateFile(std::string& strText, const std::string& strFolder, const std::string& strFile,
                      const std::string& strFactoryFolder, const std::string& strFactoryFile);
bool LoadTemplate(std::string& strText, const std::string& strFolder, const std::string& strFile,
                  const std::string& strFactoryFolder);

// Tells the user, once per file for the whole run, that a file exists but
// cannot be read, or that it cannot be written, with the path and the
// system's reason (errno). A later call for a file already told shows
// nothing. Returns whether the message was shown. Callable from any thread:
// the message never blocks its caller.
bool ReportUnreadableFile(const std::string& strPath, int nError);
bool ReportUnwritableFile(const std::string& strPath, int nError);
// Tells the fault the INI layer recorded for the file, if any, in the same way
// (nothing for a file whose writer tells its faults itself).
bool ReportIniFault(const std::string& strFile);
// The writer of this INI file tells its faults in its own words (a
// checkpoint's setup copy): ReportIniFault leaves it out from now on.
void FileFaultsToldByWriter(const std::string& strFile);
// Tells the user, once per file, that a file could not be read (bytes that
// are no text, or no line the program understands) and is kept as NAME.bad.
bool ReportBadFileKept(const std::string& strPath);
