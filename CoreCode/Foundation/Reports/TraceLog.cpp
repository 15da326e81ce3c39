/*
 * Keeps a ring of the last eRingSize places recorded by TRACE_ENTER, counting an immediate repeat
 * of the newest place instead of giving it a new slot. CreateInstance makes the one instance and
 * publishes it in both s_pInstance and g_pTraceLog; the destructor clears both. A failed Assert
 * builds its text from the message, the place and the three newest ring entries, adds the report
 * name when a CFatalReportHook is installed, shows the fatal box and ends through EndProgramNow,
 * which AllocOrDie also uses. Enter and GetTrace share m_lock.
 */
#include "CoreCode/Foundation/Reports/TraceLog.h"

#include "BuildConfig.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Platform/Files/FileWriteQueue.h"

#include <cstdio>
#include <cstdlib>
#include <new>

CTraceLog* CTraceLog::s_pInstance = nullptr;
CTraceLog* g_pTraceLog = nullptr;

std::string CTraceLog::LocationText(const SourceLocation* pWhere)
{
    if (!pWhere) return std::string();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d", pWhere->line);
    return "\nFile: " + std::string(pWhere->file) + "\nFunction: " + ShortFunctionName(pWhere->function) +
           "\nLn: " + buf + "\n";
}

void CTraceLog::CreateInstance()
{
    // A second call keeps the first instance, so pointers already handed out stay valid.
    if (s_pInstance) return;
    s_pInstance = new CTraceLog();
    g_pTraceLog = s_pInstance;
}

void CTraceLog::DestroyInstance()
{
    delete s_pInstance;
}

CTraceLog::~CTraceLog()
{
    // Only the published instance clears the globals, so TRACE_ENTER then skips the ring.
    if (s_pInstance == this) {
        s_pInstance = nullptr;
        g_pTraceLog = nullptr;
    }
}

void CTraceLog::Enter(const SourceLocation* pWhere)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Each TRACE_ENTER has its own static location, so pointer identity means the same call site.
    // For Enter(A), Enter(A), Enter(B), slot 1 holds A with a repeat count of 1 and slot 2 holds
    // B.
    if (m_ring[m_newest] == pWhere) {
        ++m_repeats[m_newest];
        return;
    }
    // Wraps from 49 to 0, overwriting the oldest entry.
    m_newest = (m_newest + 1) % eRingSize;
    m_ring[m_newest] = pWhere;
    m_repeats[m_newest] = 0;
}

std::string CTraceLog::ShortFunctionName(const char* pszFunction)
{
    if (!pszFunction) return std::string();
    std::string s = pszFunction;
    // Cut the parameter list (the first '(' that is not part of "operator()").
    size_t nParen = s.find('(');
    // For "bool X::operator()(int)", the first '(' belongs to the operator name, so the search
    // skips its "()" and cuts at the parameter list, giving "X::operator()".
    if (nParen != std::string::npos && nParen >= 8 && s.compare(nParen - 8, 8, "operator") == 0)
        nParen = s.find('(', nParen + 2);
    if (nParen != std::string::npos) s.erase(nParen);
    // Cut the return type: everything up to the last blank outside template brackets.
    int nDepth = 0;
    size_t nStart = 0;
    // Blanks inside template brackets are ignored. For "std::map<int, int> X::F", the blank after
    // the comma is at depth 1, so the result is "X::F". With no blank, the whole string is kept.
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
    // Clamped to the ring size; zero or a negative count gives an empty trace.
    const int n = nCount > eRingSize ? eRingSize : nCount;
    int nSlot = m_newest;
    for (int i = 0; i < n; ++i) {
        // Empty slots (a ring not yet full) print nothing but still count toward n.
        if (const SourceLocation* p = m_ring[nSlot]) {
            char buf[64];
            strResult += "  " + ShortFunctionName(p->function);
            // The count shows only extra calls: "#=2" means three consecutive entries.
            if (m_repeats[nSlot] == 0) std::snprintf(buf, sizeof buf, "  Ln=%d\n", p->line);
            else std::snprintf(buf, sizeof buf, "  Ln=%d  #=%d\n", p->line, m_repeats[nSlot]);
            strResult += buf;
        }
        // Walks from newest to oldest, stepping back from slot 0 to slot 49.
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
    strText += LocationText(pWhere);
    strText += "\nTrace from Brexovant version=" + AppContext().GetVersion() + ":\n";
    // Without an instance, the trace heading stands with nothing under it.
    if (s_pInstance) strText += s_pInstance->GetTrace(3);
    return strText;
}

void CTraceLog::Assert(bool bOk, const std::string& strMessage, const SourceLocation* pWhere)
{
    if (bOk) return;
    std::string strText = BuildAssertText(strMessage, pWhere);
    // With no hook installed, no report is written and the box lacks the report name.
    if (const CFatalReportHook::Function& fnReport = CFatalReportHook::Get()) {
        const std::string strName = fnReport(strMessage.empty() ? std::string("Assert") : strMessage, pWhere);
        strText += "\nAn error report has been created:\n" + strName;
    }
    UserPrompt().FatalMessage(strText);
    // FatalMessage returns once the box is dismissed, so the process ends here.
    EndProgramNow(8);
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
    // Flushes every C output stream, because _Exit runs no destructors or exit handlers that would
    // flush them.
    std::fflush(nullptr);
    std::_Exit(nCode);
}

void* AllocOrDie(std::size_t nSize)
{
    // A zero-size request asks for one byte, because malloc(0) may return null, which would read
    // here as out of memory.
    void* p = std::malloc(nSize ? nSize : 1);
    if (!p) {
        UserPrompt().FatalMessage("Catastrophic error: Computer out of memory. We cannot continue.");
        EndProgramNow(8);
    }
    return p;
}
