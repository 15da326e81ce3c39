// The data folder made ready at every start of the main window: the first
// start's copies of the shipped files, the shipped media put back when
// missing, and the steps that convert an older installation.
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/PersistBool.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Common/PlacementStore.h"
#include "Dialogs/Logic/Common/ResizableLayout.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileCopyBatch.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"
#include "Transfer/Publish.h"

#include <cstring>
#include <filesystem>
#include <future>
#include <memory>

const char* const g_arrFactorySetups[5] = {"Challenge Cup", "Club race", "Free Practice", "Quick And Dirty",
                                           "Timed Practice"};

namespace {
// The shipped media the program shows from the data folder (the high-score
// list's waving flag).
const char* const kShippedMedia[] = {"WavingFlag.gif"};

// Whether the program folder holds what a first start copies.
bool HasShippedFiles(const std::string& strProgram)
{
    for (const char* pszName : g_arrFactorySetups)
        if (!FileExists(strProgram + "Setups/Factory setups/" + pszName)) return false;
    return FileExists(strProgram + "MultiMedia/Factory/");
}

// What a first start without the shipped files says.
std::string NoShippedFilesText(const std::vector<std::string>& folders, const std::string& strData)
{
    std::string strText = "Brexovant cannot find its own files (factory race setups, web templates, language and "
                          "sounds). It looked in:\n";
    for (const std::string& strFolder : folders) strText += strFolder + "\n";
    return strText +
           "\nThe program runs without them. Install it whole and start it again: the factory race setups "
           "are then copied into " +
           strData + ".";
}

// What a first start says when its copies could not all be made.
std::string FirstStartFailedText(const std::string& strPath, int nError, const std::string& strData)
{
    return "Brexovant could not put its own files (factory race setups, web templates, images) into its data "
           "folder " +
           ToNativePath(strData) + ":\n\n" + ToNativePath(strPath) + "\n" + std::strerror(nError) +
           "\n\nThe program runs without the files that are missing. Make room on the disk or allow writing "
           "there, then start Brexovant again: it copies them at the next start.";
}
}  // namespace

void CBrexovantDlgLogic::VersionAdjustment_FixMeUp()
{
    TRACE_ENTER();
    const std::string strData = m_engine.GetDataPath();
    // The shipped media the program shows from the data folder (the
    // high-score list's waving flag) are put there when missing: by the
    // first start's copies, else here. Settings that are there but cannot
    // be read are no first start's: whether it was made is not known.
    const bool bSettingsRead = IniGetFault(m_engine.GetIniFileName()).nReadError == 0;
    if (!g_pSettings->FirstTime.Get() && bSettingsRead) {
        FirstStart();
    } else {
        std::error_code ec;
        std::filesystem::create_directories(strData + "MultiMedia", ec);
        for (const char* pszName : kShippedMedia)
            CopyFileIfMissing(m_engine.GetProgramPath() + "MultiMedia/" + pszName, strData + "MultiMedia/" + pszName);
    }
    // The step reached is not known while the settings cannot be read: no
    // step is taken (the first moves a folder of the data folder).
    if (!bSettingsRead) return;
    while (g_pSettings->AutoConvertStep.Get() < 2) {
        switch (g_pSettings->AutoConvertStep.Get()) {
        case 0: {
            std::error_code ec;
            std::filesystem::rename(strData + "Results", strData + "WebMirror", ec);  // a failure is no matter
            const std::string strFolder = g_pSettings->FTPAutoFilename.GetFolder();
            if (!strFolder.empty()) {
                g_pSettings->FTPHomePath.Set(strFolder);
                g_pSettings->FTPAutoFilename.Set(g_pSettings->FTPAutoFilename.GetFileName());
                BxMessageBox("Version update: Your ZeruRudado FTP logon data has been restructured.\n"
                             "You might want to have a look at the WEB Publish dialog");
            }
            g_pSettings->AutoConvertStep.Set(1);
            break;
        }
        case 1:
            ResetWindowPlacement(PlacementStore(), m_engine.GetIniFileName(), "WEBPublishDlg");
            g_pSettings->AutoConvertStep.Set(2);
            break;
        default:
            // A negative step from a damaged file starts again from the beginning.
            g_pSettings->AutoConvertStep.Set(0);
            break;
        }
    }
}

void CBrexovantDlgLogic::FirstStart()
{
    TRACE_ENTER();
    const std::string strProgram = m_engine.GetProgramPath();
    const std::string strData = m_engine.GetDataPath();
    // Without the shipped files nothing is copied and the first start stays
    // to be done, by the next start that finds them.
    if (!HasShippedFiles(strProgram)) {
        const std::string strText = NoShippedFilesText(ProgramResourceFolders(), strData);
        TraceLine(strText);
        BxMessageBox(strText, MB_OK | MB_ICONWARNING);
        return;
    }
    m_services.OpenInBrowser(strProgram + "BrexovantHelp/BrexovantHelp_Install.htm");
    // The shipped setups (into the data folder's factory folder, and from
    // there into "Setups/"), web files and templates and the waving flag,
    // made together: each copy whole, all of them put on the disk at once.
    // The first start counts as done only after that, so a start stopped
    // before makes the copies still missing at the next one; what is already
    // there (a club's own setup) stays. An empty file in the way is the
    // stand-in a start without the shipped files left, and is replaced.
    auto pCopies = std::make_shared<CFileCopyBatch>(true);
    for (const char* pszName : g_arrFactorySetups) {
        pCopies->Add(strProgram + "Setups/Factory setups/" + pszName, strData + "Setups/Factory setups/" + pszName);
        pCopies->Add(strData + "Setups/Factory setups/" + pszName, strData + "Setups/" + pszName);
    }
    CPublish::AddShippedCopies(*pCopies, strProgram);
    for (const char* pszName : kShippedMedia)
        pCopies->Add(strProgram + "MultiMedia/" + pszName, strData + "MultiMedia/" + pszName);
    // The copies are written here; putting them on the disk (a flush of the
    // whole file system, which may take long on a busy disk) and in place is
    // the file-write worker's, behind the window, and so is the mark that
    // the first start is done, stored once they are safe: by an object of its
    // own over the settings file, since the settings store may be gone by
    // then. A copy that failed (a full disk, a folder that may not be
    // written) leaves the first start to be done by the next start, and is
    // told in a box that does not hold the worker.
    pCopies->Write();
    auto pCopied = std::make_shared<std::promise<void>>();
    m_firstStartCopied = pCopied->get_future().share();
    const CPersistBool& mark = g_pSettings->FirstTime;
    FileWriteQueue().Queue(
        [pCopies, pCopied, strData, strSection = mark.GetSection(), strKey = mark.GetKey(), strIni = mark.GetFile()] {
            const bool bSafe = pCopies->PutInPlace();
            pCopied->set_value();
            if (bSafe) {
                CPersistBool(strSection, strKey, false, strIni).Set(true);
                return;
            }
            const std::string strText = FirstStartFailedText(pCopies->FailedPath(), pCopies->FailedError(), strData);
            TraceLine(strText);
            BxNonModalMessage(strText);
        });
    // Where the work ran at once (no worker), the store learns the mark now.
    g_pSettings->FirstTime.Read(mark.GetFile());
}
