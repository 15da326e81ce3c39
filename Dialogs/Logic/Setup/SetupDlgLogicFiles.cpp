// The race setup dialog's race-setup files: the working copy saved to a
// file, a file loaded into it (outside input, its values checked first), the
// current setup as the text sent to the linked copies, and a setup received
// from a linked copy applied and confirmed at opening.
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"

#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/IniReadOnly.h"
#include "Platform/Files/PathUtil.h"

#include <cstdlib>
#include <filesystem>

void CSetupDlgLogic::OnRemoteSetupAtOpening()
{
    if (!m_bRemoteSetup) return;
    TRACE_ENTER();
    const std::string strPath = AppContext().GetDataPath() + "_TempRaceSetup.ini";
    // Nothing that could not be written is loaded or confirmed.
    if (!WriteTextFile(strPath, m_strRemoteSetupText, true)) {
        BxNonModalMessage(DictionaryText(242) + "\n" + strPath + "\n\n" + RECEIVED_SETUP_NOT_APPLIED);
        View().EndDialog(IDCANCEL);
        return;
    }
    std::string strBadKey;
    const bool bLoaded = LoadRaceSetup(strPath, &strBadKey, true);
    std::error_code ec;
    std::filesystem::remove(strPath, ec);
    if (!bLoaded) {
        BxNonModalMessage(std::string(RECEIVED_SETUP_NOT_APPLIED) + "\n" + NotLoadedText(strPath, strBadKey));
        View().EndDialog(IDCANCEL);
        return;
    }
    OnBnClickedOkWithOption(1);
}

// ---- race-setup files

namespace {
// The keys of a setup from outside that select stages, texts and lanes or
// reach fatal checks, with their ranges.
struct structKeyRange
{
    const char* pszKey;
    int nMin, nMax;
};
const structKeyRange g_arrSetupRanges[] = {
    {"RaceDurationStyle", 0, 3}, {"QualMode", 0, 4},    {"QualStage", 1, 3},
    {"StartSound", 0, 5},        {"PlingStatus", 0, 2}, {"AnnounceLapTimesMask", 0, 255},
};

// The value as the file holds it (the store may already have replaced a
// value it does not accept): its leading integer, the default when absent.
long long FileValue(CProgramSettings& settings, const char* pszKey, const std::string& strFile)
{
    CPersistBase* pItem = settings.FindItem(pszKey);
    return pItem ? std::strtoll(pItem->GetProfileText(strFile).c_str(), nullptr, 10) : 0;
}
}  // namespace

void CSetupDlgLogic::SaveRaceSetup(const std::string& strPath)
{
    TRACE_ENTER();
    if (m_pView) UpdateData(true);
    const std::string strTemp = AppContext().GetDataPath() + "SaveTemp.ini";
    {
        CProgramSettings temp(strTemp);
        PopulatePersisteDataFromDialogData(temp);
        temp.SaveRaceSetup(strPath);
        CProgramSettings::FlushFile(strPath);
    }
    std::error_code ec;
    std::filesystem::remove(strTemp, ec);
}

bool CSetupDlgLogic::LoadRaceSetup(const std::string& strPath, std::string* pBadKey, bool bReceived)
{
    TRACE_ENTER();
    if (pBadKey) pBadKey->clear();
    {
        // Loading reads the file and never writes to it: what the settings
        // object would write back while it is built is dropped.
        CIniReadOnly readOnly(strPath);
        if (IniGetFault(strPath).bNoSettings) return false;
        CProgramSettings file(strPath);
        // A file that is there but could not be read (no permission, a
        // folder, a FIFO) gives no values: its defaults are never taken for it.
        if (IniGetFault(strPath).nReadError != 0) return false;
        // A file is outside input: values that select stages, texts and lanes
        // are checked before the working copy takes anything.
        for (const structKeyRange& range : g_arrSetupRanges) {
            const long long nValue = FileValue(file, range.pszKey, strPath);
            if (nValue < range.nMin || nValue > range.nMax) {
                if (pBadKey) *pBadKey = range.pszKey;
                return false;
            }
        }
        PopulateDialogData(file);
    }
    // A received announcement file is looked for in our own sound folder.
    std::string& strAnnouncement = m_data.m_strRaceStartAnnouncement;
    if (bReceived && strAnnouncement.find(".wav") != std::string::npos)
        strAnnouncement = AppContext().GetDataPath() + "Sound/" + PlainFileName(strAnnouncement);
    if (m_pView) {
        OnCbnSelchangeComboqualmode();
        RaceTypeChosen(true);
        OnBnClickedCheckChallengeMode();
        UpdateData(false);
    }
    return true;
}

std::string CSetupDlgLogic::GetCurrentRaceSetupAsString()
{
    TRACE_ENTER();
    const std::string strPath = AppContext().GetDataPath() + "_TempRaceSetup2.ini";
    std::error_code ec;
    std::filesystem::remove(strPath, ec);
    SaveRaceSetup(strPath);
    std::string strText = ReadWholeTextFile(strPath);
    std::filesystem::remove(strPath, ec);
    return strText;
}

void CSetupDlgLogic::OnBnClickedSave()
{
    const std::string strPath = Openers().ChooseSetupFile(View().ParentWindow(), true);
    if (strPath.empty()) return;
    RememberFileDialogFolder(strPath, "Setups");
    SaveRaceSetup(strPath);
}

void CSetupDlgLogic::OnBnClickedLoad()
{
    const std::string strPath = Openers().ChooseSetupFile(View().ParentWindow(), false);
    if (strPath.empty()) return;
    RememberFileDialogFolder(strPath, "Setups");
    std::string strBadKey;
    if (!LoadRaceSetup(strPath, &strBadKey)) BxMessageBox(NotLoadedText(strPath, strBadKey) + "\n" + strPath, MB_OK);
}

std::string CSetupDlgLogic::NotLoadedText(const std::string& strPath, const std::string& strBadKey)
{
    if (!strBadKey.empty()) return INVALID_SETUP_VALUE + strBadKey;
    if (const int nError = IniGetFault(strPath).nReadError; nError != 0)
        return "The file could not be read: " + StoredFileErrorText(nError) + ". Nothing was loaded.";
    return NOT_A_RACE_SETUP;
}

void CSetupDlgLogic::OnBnClickedRemoteSetup()
{
    TRACE_ENTER();
    const std::string strText = GetCurrentRaceSetupAsString();
    if (!CLinkOutbox::GetInstance()->PostRemoteCommand(eREMOTE_COMMAND_RACE_SETUP_DATA, strText))
        BxMessageBox(REMOTE_SETUP_TOO_LARGE, MB_OK);
}
