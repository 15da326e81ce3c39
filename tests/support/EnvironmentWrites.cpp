// setenv and unsetenv of the test programs.
//
// The tests change their process's environment (the settings of the
// recording stand-in program, XDG_RUNTIME_DIR, TZ, PATH, and the guard putting
// them back after each test) while other threads of the process read it: the
// announcer's sound and speech libraries look up their settings on the
// announcer's threads as an engine starts, and a program started with
// posix_spawn reads the array in its child before that has its own memory.
// The C library's setenv (glibc before 2.41) frees the array it outgrows,
// which such a reader may be walking at that moment: a crash now and then on
// a loaded machine. These forms, which every test program links instead,
// build each new array whole, put it in place with one store, and never free
// an array or a text a reader may still hold, so a reader sees the old
// environment or the new one. The program itself never changes its
// environment.
//
// What they keep so is no leak: under AddressSanitizer the leak check is
// told so by their names (below), and a leak of anything else still fails
// the run.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern char** environ;

namespace {
std::mutex s_environmentLock;

bool IsValidName(const char* pszName)
{
    return *pszName && !std::strchr(pszName, '=');
}

bool EntryNames(const char* pszEntry, const char* pszName, size_t nName)
{
    return std::strncmp(pszEntry, pszName, nName) == 0 && pszEntry[nName] == '=';
}

size_t EntryCount(char** ppEnvironment)
{
    size_t n = 0;
    while (ppEnvironment && ppEnvironment[n]) ++n;
    return n;
}

// The new array goes in place whole; the old one stays readable for good.
void Publish(char** ppEnvironment)
{
    __atomic_store_n(&environ, ppEnvironment, __ATOMIC_RELEASE);
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define BX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BX_ASAN 1
#endif
#endif
#ifdef BX_ASAN
// The leak check's suppressions, built into every test program that links
// these forms, wherever it runs: what setenv and unsetenv allocate (the
// arrays and the texts they never free), matched by their whole names.
extern "C" const char* __lsan_default_suppressions() { return "leak:^setenv$\nleak:^unsetenv$\n"; }
#endif

extern "C" int setenv(const char* pszName, const char* pszValue, int nOverwrite)
{
    if (!IsValidName(pszName)) {
        errno = EINVAL;
        return -1;
    }
    std::lock_guard<std::mutex> lock(s_environmentLock);
    const size_t nName = std::strlen(pszName);
    char** ppOld = environ;
    const size_t nCount = EntryCount(ppOld);
    size_t nAt = nCount;
    for (size_t i = 0; i < nCount && nAt == nCount; ++i)
        if (EntryNames(ppOld[i], pszName, nName)) nAt = i;
    if (nAt < nCount && !nOverwrite) return 0;

    const size_t nValue = std::strlen(pszValue);
    auto* pszEntry = static_cast<char*>(std::malloc(nName + nValue + 2));
    auto* ppNew = static_cast<char**>(std::malloc((nCount + 2) * sizeof(char*)));
    if (!pszEntry || !ppNew) {
        std::free(pszEntry);
        std::free(ppNew);
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(pszEntry, pszName, nName);
    pszEntry[nName] = '=';
    std::memcpy(pszEntry + nName + 1, pszValue, nValue + 1);
    for (size_t i = 0; i < nCount; ++i) ppNew[i] = ppOld[i];
    ppNew[nAt] = pszEntry;
    ppNew[nAt == nCount ? nCount + 1 : nCount] = nullptr;
    Publish(ppNew);
    return 0;
}

extern "C" int unsetenv(const char* pszName)
{
    if (!IsValidName(pszName)) {
        errno = EINVAL;
        return -1;
    }
    std::lock_guard<std::mutex> lock(s_environmentLock);
    const size_t nName = std::strlen(pszName);
    char** ppOld = environ;
    const size_t nCount = EntryCount(ppOld);
    bool bFound = false;
    for (size_t i = 0; i < nCount && !bFound; ++i) bFound = EntryNames(ppOld[i], pszName, nName);
    if (!bFound) return 0;
    auto* ppNew = static_cast<char**>(std::malloc((nCount + 1) * sizeof(char*)));
    if (!ppNew) {
        errno = ENOMEM;
        return -1;
    }
    size_t nKept = 0;
    for (size_t i = 0; i < nCount; ++i)
        if (!EntryNames(ppOld[i], pszName, nName)) ppNew[nKept++] = ppOld[i];
    ppNew[nKept] = nullptr;
    Publish(ppNew);
    return 0;
}
