// A stand-in for the programs Brexovant starts (editor, browser, xdg-open,
// xdg-mime, the QR scanner). Driven by its environment:
//   BXREC_FILE     append "cwd=<dir>", one "arg=<text>" per argument, then "end"
//   BXREC_SLEEP_MS wait this long first
//   BXREC_WAIT_FOR wait until this file exists (at most 60 s), then append
//                  "saw it" or "gave up" to BXREC_FILE
//   BXREC_REWRITE  then write this text over the last argument (a file)
//   BXREC_STDOUT   print this text
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

int main(int argc, char* argv[])
{
    if (const char* pszFile = std::getenv("BXREC_FILE")) {
        std::ofstream out(pszFile, std::ios::app);
        char szCwd[4096] = {};
        if (!::getcwd(szCwd, sizeof szCwd)) szCwd[0] = 0;
        out << "name=" << argv[0] << "\ncwd=" << szCwd << "\n";
        for (int i = 1; i < argc; ++i) out << "arg=" << argv[i] << "\n";
        out << "end\n";
    }
    if (const char* pszSleep = std::getenv("BXREC_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pszSleep)));
    if (const char* pszWaitFor = std::getenv("BXREC_WAIT_FOR")) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        struct stat st
        {
        };
        bool bSeen = false;
        while (!(bSeen = ::stat(pszWaitFor, &st) == 0) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (const char* pszFile = std::getenv("BXREC_FILE"))
            std::ofstream(pszFile, std::ios::app) << (bSeen ? "saw it\n" : "gave up\n");
    }
    if (const char* pszRewrite = std::getenv("BXREC_REWRITE"); pszRewrite && argc > 1)
        std::ofstream(argv[argc - 1], std::ios::trunc) << pszRewrite;
    if (const char* pszOut = std::getenv("BXREC_STDOUT")) std::cout << pszOut << std::flush;
    return 0;
}
