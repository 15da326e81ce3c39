/*
 * Keeps a ring of the most recently entered source locations, each with a count of immediate
 * repeats, and turns it into the text of a fatal-error message and of an error report file. Enter
 * records a location under the mutex and GetTrace reads the ring back newest first. Assert, when
 * its condition fails, writes a report holding the full trace and two settings files (the main one
 * with its password values masked), shows the message and ends the process with code 8. Without an
 * instance from CreateInstance, neither text carries a trace.
 */
#include "CoreCode/Foundation/TraceLog.h"

#include "BuildConfig.h"
#include "CoreCode/Foundation/AppContext.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "Platform/Calendar.h"
#include "Platform/FileWriteQueue.h"
#include "Platform/TextCodec.h"

#include <cstdio>
#include <cstdlib>
#include <new>

CTraceLog* CTraceLog::s_pInstance = nullptr;
CTraceLog* g_pTraceLog = nullptr;

namespace {
// Keys whose values HideSecrets masks, compared with each line's key after the blanks and tabs
// around it are trimmed.
const char* const kSecretKeys[] = {"FTPPassword", "Password"};
const char* const kSecretMark = "(not shown)";

// File, short function name and line, each on its own line after a leading line break; empty for a
// null location.
std::string LocationBlock(const SourceLocation* pWhere)
{
    if (!pWhere) return std::string();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d", pWhere->line);
    return "\nFile: " + std::string(pWhere->file) + "\nFunction: " + CTraceLog::ShortFunctionName(pWhere->function) +
           "\nLn: " + buf + "\n";
}

}  // namespace

void CTraceLog::CreateInstance()
{
    if (s_pInstance) return;
    s_pInstance = new CTraceLog();
    g_pTraceLog = s_pInstance;
}

void CTraceLog::DestroyInstance()
{
    // The destructor clears both pointers, so a later CreateInstance makes a new instance.
    delete s_pInstance;
}

CTraceLog::~CTraceLog()
{
    if (s_pInstance == this) {
        s_pInstance = nullptr;
        g_pTraceLog = nullptr;
    }
}

void CTraceLog::Enter(const SourceLocation* pWhere)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Locations are compared by pointer; entering the newest one again only counts a repeat, so a
    // loop does not push older entries out: A, B, B, B leaves B in one slot with 2 repeats.
    if (m_ring[m_newest] == pWhere) {
        ++m_repeats[m_newest];
        return;
    }
    m_newest = (m_newest + 1) % eRingSize;
    m_ring[m_newest] = pWhere;
    m_repeats[m_newest] = 0;
}

// Example: "std::string CUtil::Trim(const std::string&, const char*)" gives "CUtil::Trim"; in
// "bool Foo::operator()(int)" the first '(' follows "operator", so the search resumes two places
// later and the result is "Foo::operator()".
std::string CTraceLog::ShortFunctionName(const char* pszFunction)
{
    if (!pszFunction) return std::string();
    std::string s = pszFunction;
    // Cut the parameter list (the first '(' that is not part of "operator()").
    size_t nParen = s.find('(');
    if (nParen != std::string::npos && nParen >= 8 && s.compare(nParen - 8, 8, "operator") == 0)
        nParen = s.find('(', nParen + 2);
    if (nParen != std::string::npos) s.erase(nParen);
    // Cut the return type: everything up to the last blank outside template brackets.
    int nDepth = 0;
    size_t nStart = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') ++nDepth;
        else if (s[i] == '>') --nDepth;
        else if (s[i] == ' ' && nDepth == 0) nStart = i + 1;
    }
    return s.substr(nStart);
}

std::string CTraceLog::GetTrace(int nCount)
{
    std::string strResult;
    std::lock_guard<std::mutex> lock(m_lock);
    // At most the ring size is read, going back one slot at a time with wrap-around; slots never
    // filled are skipped but still counted.
    const int n = nCount > eRingSize ? eRingSize : nCount;
    int nSlot = m_newest;
    for (int i = 0; i < n; ++i) {
        if (const SourceLocation* p = m_ring[nSlot]) {
            char buf[64];
            strResult += "  " + ShortFunctionName(p->function);
            // A repeat count shows only when the location was entered again right away, as "
            // Ln=42  #=3".
            if (m_repeats[nSlot] == 0) std::snprintf(buf, sizeof buf, "  Ln=%d\n", p->line);
            else std::snprintf(buf, sizeof buf, "  Ln=%d  #=%d\n", p->line, m_repeats[nSlot]);
            strResult += buf;
        }
        nSlot = nSlot == 0 ? eRingSize - 1 : nSlot - 1;
    }
    return strResult;
}

std::string CTraceLog::BuildAssertText(const std::string& strMessage, const SourceLocation* pWhere)
{
    std::string strText = "A critical programming error has been detected!\n\n";
    strText += "Please mail the error report named at the bottom,\nto '" + std::string(BREXOVANT_SUPPORT_EMAIL) +
               "', so that the problem might be fixed.\n\n(The program will be terminated)\n\n";
    strText += "Error: " + (strMessage.empty() ? std::string("Assert") : strMessage) + "\n";
    strText += LocationBlock(pWhere);
    strText += "\nTrace from Brexovant version=" + AppContext().GetVersion() + ":\n";
    if (s_pInstance) strText += s_pInstance->GetTrace(3);
    return strText;
}

void CTraceLog::Assert(bool bOk, const std::string& strMessage, const SourceLocation* pWhere)
{
    if (bOk) return;
    std::string strText = BuildAssertText(strMessage, pWhere);
    // One name serves both the report file and the dialog text, so both name the same file.
    const std::string strName = MakeReportFileName();
    WriteErrorReport(strName, strMessage.empty() ? std::string("Assert") : strMessage, pWhere);
    strText += "\nAn error report has been created:\n" + strName;
    UserPrompt().FatalMessage(strText);
    // Does not return: pending file writes are drained and the process ends with code 8.
    EndProgramNow(8);
}

std::string CTraceLog::MakeReportFileName()
{
    const structLocalTime t = GetLocalTimeNow();
    char buf[64];
    // The year modulo 100 and each other field as two digits, to the second; two reports made in
    // the same second get the same name.
    std::snprintf(buf, sizeof buf, "ErrorReport_%02d%02d%02d_%02d%02d%02d.txt", t.nYear % 100, t.nMonth, t.nDay,
                  t.nHour, t.nMinute, t.nSecond);
    return AppContext().GetDataPath() + buf;
}

std::string CTraceLog::HideSecrets(const std::string& strIniText)
{
    std::string strOut;
    strOut.reserve(strIniText.size());
    size_t nPos = 0;
    // Line by line, each keeping its own end; a line without '=' or with another key passes
    // unchanged, while a secret line keeps its key, '=' and CR LF or LF: " Password = x\r\n"
    // becomes " Password =(not shown)\r\n".
    while (nPos < strIniText.size()) {
        size_t nEnd = strIniText.find('\n', nPos);
        size_t nNext = nEnd == std::string::npos ? strIniText.size() : nEnd + 1;
        std::string strLine = strIniText.substr(nPos, nNext - nPos);
        size_t nEq = strLine.find('=');
        if (nEq != std::string::npos) {
            const std::string strKey = CUtil::Trim(strLine.substr(0, nEq), " \t");
            for (const char* pszSecret : kSecretKeys) {
                if (EqualsNoCase(strKey, pszSecret)) {
                    std::string strEol = (!strLine.empty() && strLine.back() == '\n')
                                             ? (strLine.size() >= 2 && strLine[strLine.size() - 2] == '\r' ? "\r\n" : "\n")
                                             : "";
                    strLine = strLine.substr(0, nEq + 1) + kSecretMark + strEol;
                    break;
                }
            }
        }
        strOut += strLine;
        nPos = nNext;
    }
    return strOut;
}

void CTraceLog::WriteErrorReport(const std::string& strFileName, const std::string& strMessage,
                                 const SourceLocation* pWhere)
{
    IAppContext& ctx = AppContext();
    std::string strText = "This is an automated error report: " + strFileName;
    strText += "\nMade from Brexovant version = " + ctx.GetVersion();
    strText += "\n(Please mail this file to '" + std::string(BREXOVANT_SUPPORT_EMAIL) +
               "' so that the error might be fixed)\n";
    strText += "\nError: " + strMessage + "\n";
    strText += LocationBlock(pWhere);
    strText += "\n*** Trace ***\n";
    if (s_pInstance) strText += s_pInstance->GetFullTrace();
    strText += "\n\n*** Brexovant.ini ***\n" + HideSecrets(ReadWholeTextFile(ctx.GetIniFileName()));
    strText += "\n\n*** BrexovantEntry.ini ***\n" + ReadWholeTextFile(ctx.GetDataPath() + "BrexovantEntry.ini");
    WriteTextFile(strFileName, strText, true);
}

void CTraceLog::WriteUserErrorReport(const std::string& strFileName, const std::string& strDescription)
{
    // An empty description gives a fixed message; the report has no location block.
    std::string strMessage =
        strDescription.empty() ? std::string("(User generated error report)") : "User description:\n" + strDescription;
    WriteErrorReport(strFileName, strMessage, nullptr);
}

void TraceLine(const std::string& strText)
{
    std::fprintf(stderr, "Brexovant: %s\n", strText.c_str());
    std::fflush(stderr);
}

void EndProgramNow(int nCode)
{
    // What was handed to the file-write worker is written first (at once on
    // the worker itself).
    DrainFileWrites();
    std::fflush(nullptr);
    // _Exit ends at once, without atexit handlers or static destructors, so the streams are
    // flushed just before it.
    std::_Exit(nCode);
}

void* AllocOrDie(std::size_t nSize)
{
    // A zero size asks for one byte, since malloc(0) may return null; on failure the process ends,
    // so a caller never sees null.
    void* p = std::malloc(nSize ? nSize : 1);
    if (!p) {
        UserPrompt().FatalMessage("Catastrophic error: Computer out of memory. We cannot continue.");
        EndProgramNow(8);
    }
    return p;
}
