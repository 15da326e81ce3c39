/*
 * Routes user messages to an installed IUserPrompt. When none is set, a fallback prints them to
 * stderr and answers each modal box with the button its flags mark as default. The Bx functions
 * are the entry points, and each looks up the current prompt at call time. Printing holds one
 * mutex so that lines from several threads do not interleave.
 */
#include "UserPrompt.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace {
std::atomic<IUserPrompt*> g_pPrompt{nullptr};
std::mutex g_stderrLock;

CStdErrPrompt& StdErrPrompt()
{
    static CStdErrPrompt s_prompt;
    return s_prompt;
}

void Print(const std::string& strCaption, const std::string& strText)
{
    std::lock_guard<std::mutex> lock(g_stderrLock);
    std::fprintf(stderr, "[%s] %s\n", strCaption.c_str(), strText.c_str());
    std::fflush(stderr);
}
}  // namespace

int DefaultAnswer(unsigned nFlags)
{
    // Example: with MB_YESNOCANCEL, a default field of 0 answers IDYES, 1 answers IDNO and 2
    // answers IDCANCEL; unlisted box types answer IDOK.
    unsigned nDefault = (nFlags & MB_DEFMASK) >> 8;  // 0, 1 or 2
    switch (nFlags & MB_TYPEMASK) {
    case MB_OKCANCEL: return nDefault == 0 ? IDOK : IDCANCEL;
    case MB_YESNO: return nDefault == 0 ? IDYES : IDNO;
    case MB_YESNOCANCEL: return nDefault == 0 ? IDYES : (nDefault == 1 ? IDNO : IDCANCEL);
    case MB_RETRYCANCEL: return nDefault == 0 ? IDRETRY : IDCANCEL;
    default: return IDOK;
    }
}

int CStdErrPrompt::MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags)
{
    Print(strCaption, strText);
    return DefaultAnswer(nFlags);
}

void CStdErrPrompt::NonModalMessage(const std::string& strText, const std::string& strCaption)
{
    Print(strCaption, strText);
}

void CStdErrPrompt::FatalMessage(const std::string& strText)
{
    Print("Brexovant", strText);
}

IUserPrompt& UserPrompt()
{
    IUserPrompt* p = g_pPrompt.load();
    // Read at each call, so installing or clearing a prompt takes effect from the next message.
    return p ? *p : StdErrPrompt();
}

void SetUserPrompt(IUserPrompt* pPrompt)
{
    g_pPrompt.store(pPrompt);
}

int BxMessageBox(const std::string& strText, unsigned nFlags, const std::string& strCaption)
{
    return UserPrompt().MessageBox(strText, strCaption, nFlags);
}

void BxNonModalMessage(const std::string& strText, const std::string& strCaption)
{
    UserPrompt().NonModalMessage(strText, strCaption);
}

void BxNonModalMessageUntilClosed(const std::string& strText, std::function<void()> onClosed,
                                  const std::string& strCaption)
{
    UserPrompt().NonModalMessageUntilClosed(strText, strCaption, std::move(onClosed));
}
