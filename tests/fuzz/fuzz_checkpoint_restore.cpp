// A whole checkpoint slot from outside: the input is the slot's five files
// (header, setup, entry copy, statistics, scoreboard), its record of them and
// the note of the slots saved with a record, separated by "@@@@\n"; a part
// left out, or one that reads "(none)", is a missing file. Restoring never
// crashes, and both sides hold: a file it refuses is kept byte for byte as
// NAME.bad and named in one box (and when the entry copy is refused the entry
// list and BrexovantEntry.ini stay as they were); a file it takes reads as a
// whole file of its kind: it is not empty, holds no NUL byte and ends with a
// line end, and, with a record taken, the record gives the file's size
// (one refused as damaged is kept as NAME.bad like a file); a taken entry
// copy gave the list the count the entry list reads from it, and none while
// the list had drivers. A restore that reports itself complete refused
// nothing. A slot whose record is missing while the note names its header
// replaces nothing and sets nothing aside: it is named in one box.
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "FuzzTempDir.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/IniFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Boxes are counted and kept, not written out.
class CQuietPrompt : public CStdErrPrompt
{
public:
    int MessageBox(const std::string& strText, const std::string&, unsigned nFlags) override
    {
        m_boxes.push_back(strText);
        return DefaultAnswer(nFlags);
    }
    std::vector<std::string> m_boxes;
};

const char kEntries[] = "[EntryList]\r\nNoOfEntries=3\r\nDriver000=Ann\r\nDriver001=Bob\r\nDriver002=Cid\r\n";

// The size the record gives the file on the line that opens with its name
// ("NAME=size checksum"), read as a number (the record may write it with
// leading zeros); SIZE_MAX when no line gives one.
size_t RecordedSize(const std::string& strRecord, const std::string& strName)
{
    const std::string strKey = strName + "=";
    for (size_t nLine = 0; nLine < strRecord.size();) {
        const size_t nEnd = std::min(strRecord.find('\n', nLine), strRecord.size());
        if (strRecord.compare(nLine, strKey.size(), strKey) == 0) {
            size_t nSize = 0;
            const size_t nFrom = nLine + strKey.size();
            const size_t nTo = std::min(strRecord.find(' ', nFrom), nEnd);
            const auto read = std::from_chars(strRecord.data() + nFrom, strRecord.data() + nTo, nSize);
            return read.ec == std::errc() && read.ptr == strRecord.data() + nTo && nTo > nFrom ? nSize : SIZE_MAX;
        }
        nLine = nEnd + 1;
    }
    return SIZE_MAX;
}

// CRC-32 (zip's), as the note gives a header's.
unsigned Crc32(const std::string& strBytes)
{
    unsigned c = 0xFFFFFFFFu;
    for (unsigned char b : strBytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

std::string ReadAll(const std::string& strPath)
{
    std::string strBytes;
    ReadFileBytes(strPath, strBytes);
    return strBytes;
}

void WriteAll(const std::string& strPath, const std::string& strBytes)
{
    if (FILE* f = std::fopen(strPath.c_str(), "wb")) {
        std::fwrite(strBytes.data(), 1, strBytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CQuietPrompt* s_pPrompt = nullptr;
    static CDefaultAppContext* s_pContext = [] {
        CDefaultAppContext* pContext = new CDefaultAppContext(FuzzTempDir("fuzz_restore"));
        CAppContextSeam::Install(pContext);
        s_pPrompt = new CQuietPrompt();
        CUserPromptSeam::Install(s_pPrompt);
        g_pSettings = new CProgramSettings(pContext->GetIniFileName());
        return pContext;
    }();
    // The entry list as the race has it now.
    const std::string strEntryFile = s_pContext->GetDataPath() + "BrexovantEntry.ini";
    WriteAll(strEntryFile, kEntries);
    IniForgetCache();
    CEntryList::DestroyInstance();
    const int nCountBefore = CEntryList::GetInstance()->GetCount();
    const std::string strEntryBefore = ReadAll(strEntryFile);

    // The slot's files.
    CCheckPoint* pCheckPoint = CCheckPoint::GetInstance();
    pCheckPoint->SetSlot(1);
    const std::string paths[] = {pCheckPoint->GetHeaderPath(),
                                 pCheckPoint->GetSetupPath(),
                                 pCheckPoint->GetEntryPath(),
                                 pCheckPoint->GetStatsPath(),
                                 pCheckPoint->GetScoreBoardPath(),
                                 pCheckPoint->SlotPath("CheckPointRecord", 1),
                                 pCheckPoint->GetFolder() + CCheckPoint::kRecordNote};
    const char* const names[] = {"CheckPointHeader", "CheckPointSetup", "CheckPointEntry", "CheckPointStats",
                                 "CheckPointScoreBoard"};
    const std::string strInput(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (size_t nStart = 0; parts.size() < 7;) {
        const size_t nEnd = strInput.find("@@@@\n", nStart);
        parts.push_back(strInput.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart));
        if (nEnd == std::string::npos) break;
        nStart = nEnd + 5;
    }
    std::vector<bool> there(7, false);
    for (size_t i = 0; i < 7; ++i) {
        std::remove(paths[i].c_str());
        std::remove(BadCopyPath(paths[i]).c_str());
        there[i] = i < parts.size() && parts[i] != "(none)";
        if (there[i]) WriteAll(paths[i], parts[i]);
    }
    // The note names this header, as the program reads it: the first line
    // that opens with the slot's key.
    bool bNoted = false;
    if (there[0] && there[6]) {
        const std::string& note = parts[6];
        for (size_t nAt = 0; nAt < note.size();) {
            const size_t nEnd = std::min(note.find('\n', nAt), note.size());
            std::string strLine = note.substr(nAt, nEnd - nAt);
            if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
            if (strLine.rfind("01=", 0) == 0) {
                // "01=size checksum": decimal digits, a blank, eight hex digits.
                const size_t nBlank = strLine.find(' ');
                const std::string strSize = strLine.substr(3, nBlank == std::string::npos ? nBlank : nBlank - 3);
                const std::string strCrc = nBlank == std::string::npos ? std::string() : strLine.substr(nBlank + 1);
                unsigned long long nSize = 0;
                bool bRead = !strSize.empty() && strCrc.size() == 8;
                for (char c : strSize) {
                    bRead = bRead && c >= '0' && c <= '9' && nSize <= (ULLONG_MAX - 9) / 10;
                    nSize = nSize * 10 + static_cast<unsigned>(c - '0');
                }
                for (char c : strCrc) bRead = bRead && std::isxdigit(static_cast<unsigned char>(c));
                bNoted = bRead && nSize == parts[0].size() && std::stoul(strCrc, nullptr, 16) == Crc32(parts[0]);
                break;
            }
            nAt = nEnd + 1;
        }
    }
    const bool bRecordMissing = bNoted && !there[5];
    IniForgetCache();  // files rewritten in place within one tick of the clock

    s_pPrompt->m_boxes.clear();
    const bool bComplete = pCheckPoint->Restore(1);

    if (bRecordMissing) {
        // Nothing replaced, nothing set aside, the record named once.
        if (bComplete || s_pPrompt->m_boxes.size() != 1 ||
            s_pPrompt->m_boxes[0].find(paths[5] + ":\nIt is missing") == std::string::npos)
            std::abort();
        for (size_t i = 0; i < 6; ++i)
            if (::access(BadCopyPath(paths[i]).c_str(), F_OK) == 0) std::abort();
        if (CEntryList::GetInstance()->GetCount() != nCountBefore || ReadAll(strEntryFile) != strEntryBefore)
            std::abort();
        return 0;
    }
    size_t nRefused = 0;
    for (size_t i = 0; i < 6; ++i) {
        if (!there[i] || ::access(BadCopyPath(paths[i]).c_str(), F_OK) != 0) continue;
        ++nRefused;
        if (ReadAll(BadCopyPath(paths[i])) != parts[i]) std::abort();
        if (::access(paths[i].c_str(), F_OK) == 0) std::abort();
        bool bNamed = false;
        for (const std::string& strBox : s_pPrompt->m_boxes) bNamed |= strBox.find(paths[i]) != std::string::npos;
        if (!bNamed) std::abort();
    }
    if (bComplete && nRefused > 0) std::abort();
    // What was taken: not empty, no NUL byte, its last line whole, and what
    // the restore itself judges whole; in a slot with a record that was
    // taken, its line for the file gives the file's size (a record refused
    // as damaged leaves the files judged by their kind).
    const bool bRecord = there[5];
    const bool bRecordRefused = bRecord && ::access(BadCopyPath(paths[5]).c_str(), F_OK) == 0;
    for (size_t i = 0; i < 5; ++i) {
        if (!there[i] || ::access(BadCopyPath(paths[i]).c_str(), F_OK) == 0) continue;
        if (parts[i].empty() || parts[i].find('\0') != std::string::npos || parts[i].back() != '\n') std::abort();
        if (!CCheckPoint::DamageOf(static_cast<int>(i), paths[i]).empty()) std::abort();
        if (bRecord && !bRecordRefused && RecordedSize(parts[5], names[i]) != parts[i].size()) std::abort();
    }
    // A taken entry copy: the list holds as many entries as the entry list
    // reads from the copy, and some while it had drivers before.
    if (there[2] && ::access(BadCopyPath(paths[2]).c_str(), F_OK) != 0) {
        const int nCount = CEntryList::GetInstance()->GetCount();
        if (nCount != CEntryList::CountInSection(GetPrivateProfileSection("EntryList", paths[2])).value_or(-1))
            std::abort();
        if (nCount == 0 && nCountBefore > 0) std::abort();
    }
    if (there[2] && ::access(BadCopyPath(paths[2]).c_str(), F_OK) == 0) {
        if (CEntryList::GetInstance()->GetCount() != nCountBefore) std::abort();
        if (ReadAll(strEntryFile) != strEntryBefore) std::abort();
    }
    if (g_pSettings->Round.Get() < 0 || g_pSettings->Heat.Get() < 0 || g_pSettings->Stint.Get() < 0) std::abort();
    return 0;
}
