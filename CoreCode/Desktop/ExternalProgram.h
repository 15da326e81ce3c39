// Other programs the race director configured (section "Programs"): the text
// editor, the spreadsheet, the browser, the two user programs and the video
// player, plus the companion QR-code scanner and the program finders of the
// program setup. Programs are started with an argument vector, never through
// a command interpreter; only the started program gets the program's folder
// as its working directory.
#pragma once

#include <string>
#include <vector>

class CExternalProgram
{
public:
    static CExternalProgram* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CExternalProgram* PeekInstance() { return s_pInstance; }
    static void DestroyInstance();

    // Starts the program with the file as its one argument. Via the shell: not
    // waited for. Otherwise: waited for until it has ended and the file has
    // stopped changing; a launcher that hands the file on (xdg-open, or any
    // program that ends within a second) makes the race director confirm
    // that the edit is finished first.
    void OpenWith(const std::string& strProgram, const std::string& strFile, bool bViaShell);
    void ReportError(int nCode, const std::string& strProgram);

    void OpenInNotepad(const std::string& strFile, bool bViaShell);
    void OpenInSpreadsheet(const std::string& strFile);
    void OpenInBrowser(const std::string& strFile);
    void OpenUserEntry(const std::string& strFile);
    void OpenUserStats(const std::string& strFile);
    void OpenVideo(const std::string& strFile);
    void OpenFacebookPage();
    // Starts the QR scanner unless it runs; false when it is not installed
    // (nothing is shown: the caller that the director pressed tells).
    bool StartQrHelper();

    // Program finders of the program setup: a program path or the empty text.
    std::string FindBrowser();
    std::string FindSpreadsheet();
    std::string FindHtmlEditor();
    std::string DefaultNotepad();
    std::string DefaultUserEntry();
    std::string DefaultUserStats();
    std::string DefaultVideoPlayer();

    // The desktop's default program for the file's type, as the argument
    // vector that opens the file; empty when the desktop names none.
    std::vector<std::string> DefaultProgramFor(const std::string& strFile);
    // Opens the file with that program (waited for as OpenWith does); false
    // when there is none or it cannot start.
    bool OpenWithDefaultProgram(const std::string& strFile, bool bWait);
    // The same for the desktop's program of a media type ("image/png"),
    // whatever the file holds now.
    std::vector<std::string> DefaultProgramForType(const std::string& strType, const std::string& strFile);
    // Runs a program's argument vector (one of the above) for the file,
    // waited for as OpenWith does; false when there is none or it cannot start.
    bool OpenWithProgram(const std::vector<std::string>& vecArgs, const std::string& strFile, bool bWait);

    // Where the QR scanner is looked for: the program folder + "BrexovaQR".
    static std::string QrHelperPath();
    // What the director is told when it is not there.
    static std::string QrHelperMissingText();
    // The text the race director confirms after a launcher handed the file on.
    static std::string ConfirmEditText(const std::string& strFile);
    // The Exec line of a desktop entry turned into an argument vector for the file.
    static std::vector<std::string> ExpandDesktopExec(const std::string& strExec, const std::string& strFile);

private:
    CExternalProgram() = default;
    // Starts and, unless bViaShell, waits; false when the start failed (reported).
    bool Run(const std::vector<std::string>& vecArgs, const std::string& strFile, const std::string& strProgram,
             bool bViaShell);
    static CExternalProgram* s_pInstance;
};
