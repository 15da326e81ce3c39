// Start-up to a viewable main window, beside an empty Qt 6 window, on the
// X display in DISPLAY.
//
//   brexovant_startup_bench [--runs N] PROGRAM [PROGRAM ...]
//
// Each run starts a program and times it from its start until a window whose
// title holds "Brexovant Version" is viewable (the empty window: "Empty
// window"), then ends it. Every program is started twice a round, on a first
// start (a new data folder holding only a settings file that names no lap
// timer) and on a later start (a folder a first start has filled), each
// beside a start of the empty window; the order within a round turns round
// by round. Printed: each program's median milliseconds and the median of
// its ratios to the empty window started next to it.
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

bool IsShown(Display* pDisplay, Window window, const char* pszTitle, int nDepth)
{
    char* pszName = nullptr;
    if (XFetchName(pDisplay, window, &pszName) && pszName) {
        const bool bMatch = std::strstr(pszName, pszTitle) != nullptr;
        XFree(pszName);
        if (bMatch) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(pDisplay, window, &attributes) && attributes.map_state == IsViewable) return true;
        }
    }
    if (nDepth == 0) return false;
    Window root, parent, *pChildren = nullptr;
    unsigned nChildren = 0;
    if (!XQueryTree(pDisplay, window, &root, &parent, &pChildren, &nChildren)) return false;
    bool bShown = false;
    for (unsigned i = 0; i < nChildren && !bShown; ++i) bShown = IsShown(pDisplay, pChildren[i], pszTitle, nDepth - 1);
    if (pChildren) XFree(pChildren);
    return bShown;
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }  // a window gone while looked at

// Milliseconds from the start of the command to its window shown; -1 when
// it ended or took longer than 30 s. The command is ended afterwards.
double TimeToWindow(Display* pDisplay, const std::vector<std::string>& args, const char* pszTitle)
{
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int fd = open("/dev/null", O_RDWR);
        dup2(fd, 0), dup2(fd, 1), dup2(fd, 2);
        std::vector<char*> argv;
        for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    double dMs = -1;
    int nStatus = 0;
    while (waitpid(pid, &nStatus, WNOHANG) == 0) {
        if (IsShown(pDisplay, DefaultRootWindow(pDisplay), pszTitle, 3)) {
            dMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            break;
        }
        if (Clock::now() - t0 > std::chrono::seconds(30)) break;
        usleep(500);
    }
    kill(-pid, SIGTERM);
    for (int i = 0; i < 500 && waitpid(pid, &nStatus, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid, &nStatus, WNOHANG) == 0) {
        kill(-pid, SIGKILL);
        waitpid(pid, &nStatus, 0);
    }
    return dMs;
}

std::string NewDataFolder()
{
    const char* pszTemp = std::getenv("TMPDIR");
    std::string strDirTemplate = std::string(pszTemp && *pszTemp ? pszTemp : "/tmp") + "/brexovant-startup-XXXXXX";
    char* szDir = strDirTemplate.data();
    if (!mkdtemp(szDir)) return std::string();
    std::ofstream(std::string(szDir) + "/Brexovant.ini", std::ios::binary) << "[PgmSetup]\r\nCOM_A=(None)\r\n";
    return std::string(szDir) + "/";
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct structSeries
{
    std::vector<double> ms, ratios;
};
}  // namespace

int main(int argc, char* argv[])
{
    int nRuns = 11;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) nRuns = std::atoi(argv[++i]);
        else programs.push_back(argv[i]);
    }
    if (programs.empty()) {
        std::fprintf(stderr, "usage: %s [--runs N] PROGRAM [PROGRAM ...]\n", argv[0]);
        return 2;
    }
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay) {
        std::fprintf(stderr, "no X display (DISPLAY)\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXErrors);
    const std::string strEmpty =
        (std::filesystem::path(argv[0]).parent_path() / "brexovant_empty_window").string();
    // A filled folder for each program's later starts.
    std::vector<std::string> laterFolders;
    for (const std::string& strProgram : programs) {
        laterFolders.push_back(NewDataFolder());
        TimeToWindow(pDisplay, {strProgram, "path=" + laterFolders.back()}, "Brexovant Version");
    }
    TimeToWindow(pDisplay, {strEmpty}, "Empty window");
    std::vector<structSeries> first(programs.size()), later(programs.size());
    structSeries empty;
    std::vector<std::string> used;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        for (size_t p = 0; p < programs.size(); ++p) {
            for (int nKind = 0; nKind < 2; ++nKind) {
                const std::string strFolder = nKind == 0 ? NewDataFolder() : laterFolders[p];
                if (nKind == 0) used.push_back(strFolder);
                const std::vector<std::string> args = {programs[p], "path=" + strFolder};
                double dProgram = 0, dEmpty = 0;
                if ((nRun + p + nKind) % 2 == 0) {
                    dProgram = TimeToWindow(pDisplay, args, "Brexovant Version");
                    dEmpty = TimeToWindow(pDisplay, {strEmpty}, "Empty window");
                } else {
                    dEmpty = TimeToWindow(pDisplay, {strEmpty}, "Empty window");
                    dProgram = TimeToWindow(pDisplay, args, "Brexovant Version");
                }
                if (dProgram < 0 || dEmpty <= 0) {
                    std::fprintf(stderr, "run %d of %s: no window\n", nRun, programs[p].c_str());
                    continue;
                }
                structSeries& series = nKind == 0 ? first[p] : later[p];
                series.ms.push_back(dProgram);
                series.ratios.push_back(dProgram / dEmpty);
                empty.ms.push_back(dEmpty);
            }
        }
    }
    std::printf("empty Qt window: median %.1f ms over %zu starts\n", Median(empty.ms), empty.ms.size());
    for (size_t p = 0; p < programs.size(); ++p) {
        std::printf("%s\n", programs[p].c_str());
        std::printf("  first start: median %.1f ms, ratio to the empty window %.2fx (%zu runs)\n",
                    Median(first[p].ms), Median(first[p].ratios), first[p].ms.size());
        std::printf("  later start: median %.1f ms, ratio to the empty window %.2fx (%zu runs)\n",
                    Median(later[p].ms), Median(later[p].ratios), later[p].ms.size());
    }
    std::error_code ec;
    for (const std::string& s : used) std::filesystem::remove_all(s, ec);
    for (const std::string& s : laterFolders) std::filesystem::remove_all(s, ec);
    XCloseDisplay(pDisplay);
    return 0;
}
