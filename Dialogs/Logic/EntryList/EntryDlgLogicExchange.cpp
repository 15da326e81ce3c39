// The entry grid and the world around it: entry-list files, the editor, the
// spreadsheet and the user program, the clipboard, linked copies, the driver
// catalogue, the printed list and the guides. All of them use the grid's
// text form (EntryDlgLogicDistribution.cpp).
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Common/Clipboard.h"
#include "Dialogs/Logic/Common/ListPrinting.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"
#include "Dialogs/Logic/EntryList/EntryWaitCursor.h"
#include "Platform/Files/PathUtil.h"
#include "RaceManagers/RaceManagerBase.h"

#include <filesystem>
#include <system_error>

namespace {

const char kEntryListsKey[] = "EntryLists";
const char kDriversKey[] = "Drivers";
const char kAllFilesFilter[] = "All Files (*.*)|*.*||";
const char kCatalogFilter[] = "Drivers|*.jpg;*.bmp;*.txt|All Files (*.*)|*.*||";
const char kHelpPage[] = "BrexovantHelp/BrexovantHelp_Entry.htm";
const char kHelpVideo[] = "BrexovantHelp/HelpEntryDlg.mp4";
const char kTooLargeToSend[] =
    "The entry list is too large to send to the linked copies in one message.\nSend fewer drivers or columns.";
}  // namespace

// ---------------------------------------------------------------- entry-list files

bool CEntryDlgLogic::SaveEntryList(const std::string& strPath, bool bHeadings) const
{
    TRACE_ENTER();
    // Headings are written only when asked for. A list saved with them still loads, because
    // ParseEntryText skips the "*" line.
    return WriteTextFile(strPath, SaveToText(bHeadings), false);
}

void CEntryDlgLogic::LoadEntryList(const std::string& strPath)
{
    TRACE_ENTER();
    LoadChartFromText(ReadWholeTextFile(strPath));
}

void CEntryDlgLogic::OnButtonSave()
{
    TRACE_ENTER();
    const std::string strPath = m_surface.ChooseFile(true, kEntryListsKey, DictionaryText(178), kAllFilesFilter);
    // An empty path returns before the wait cursor, the folder memory or any write.
    if (strPath.empty()) return;
    CEntryWaitCursor wait(m_surface);
    RememberFileDialogFolder(strPath, kEntryListsKey);
    SaveEntryList(strPath, false);
    CProgramSettings::FlushFile(strPath);
}

void CEntryDlgLogic::OnBnClickedButtonLoad()
{
    TRACE_ENTER();
    const std::string strPath = m_surface.ChooseFile(false, kEntryListsKey, DictionaryText(179), kAllFilesFilter);
    if (strPath.empty()) return;
    CEntryWaitCursor wait(m_surface);
    RememberFileDialogFolder(strPath, kEntryListsKey);
    LoadEntryList(strPath);
    // LoadChartFromText has already recomputed the distribution before the format updates the
    // dialog.
    if (m_pFormat) m_pFormat->UpdateEntryDialog(this);
}

// ---------------------------------------------------------------- other programs

std::string CEntryDlgLogic::TempNotepadPath() { return AppContext().GetDataPath() + "EntryLists/TempNotepad.txt"; }

std::string CEntryDlgLogic::TempSpreadsheetPath()
{
    return AppContext().GetDataPath() + "EntryLists/TempSpreadsheet.txt";
}

void CEntryDlgLogic::EditInProgram(const std::string& strFile, bool bHeadings, void (*pfnRun)(const std::string&))
{
    TRACE_ENTER();
    // The folder of the temporary files is made when it is missing. When the
    // file cannot be written the program is not run: loading back an old
    // file would replace the grid by an out-of-date list.
    std::error_code ec;
    // The error_code form throws nothing. If the folder cannot be made, the save below fails and
    // ends the method.
    std::filesystem::create_directories(std::filesystem::path(strFile).parent_path(), ec);
    if (!SaveEntryList(strFile, bHeadings)) return;
    pfnRun(strFile);
    // The file is read back as soon as pfnRun returns, and whatever it then holds replaces the
    // grid.
    LoadEntryList(strFile);
}

void CEntryDlgLogic::OnBnClickedButtonNotepad()
{
    TRACE_ENTER();
    EditInProgram(TempNotepadPath(), false,
                  [](const std::string& strFile) { CExternalProgram::GetInstance()->OpenInNotepad(strFile, false); });
}

void CEntryDlgLogic::OnBnClickedButtonSpreadsheet()
{
    TRACE_ENTER();
    // The spreadsheet gets the heading line, so its columns are labelled; loading skips that line.
    EditInProgram(TempSpreadsheetPath(), true,
                  [](const std::string& strFile) { CExternalProgram::GetInstance()->OpenInSpreadsheet(strFile); });
}

void CEntryDlgLogic::OnBnClickedUserEntry()
{
    TRACE_ENTER();
    // This shares the editor's temporary file, so the two overwrite each other's copy.
    EditInProgram(TempNotepadPath(), false,
                  [](const std::string& strFile) { CExternalProgram::GetInstance()->OpenUserEntry(strFile); });
}

// ---------------------------------------------------------------- clipboard and linked copies

void CEntryDlgLogic::OnBnClickedButtonToClipboard()
{
    TRACE_ENTER();
    // CurrentBoardToText keeps empty rows inside the filled area, unlike the file saves.
    if (!Clipboard().SetPlainText(CurrentBoardToText())) TraceLine("Entry grid: the clipboard could not be taken");
}

void CEntryDlgLogic::OnBnClickedButtonFromClipboard()
{
    TRACE_ENTER();
    const std::optional<std::string> text = Clipboard().GetPlainText();
    if (!text) {
        TraceLine("Entry grid: the clipboard could not be opened");
        return;
    }
    // Clipboard text goes through the same load as a file: the heading skip, the row limit and the
    // too-long message.
    LoadChartFromText(*text);
}

void CEntryDlgLogic::OnBnClickedRemoteSetup()
{
    TRACE_ENTER();
    const std::string strText = CurrentBoardToText();
    // The text sent is the same as the clipboard's.
    if (CLinkOutbox::GetInstance()->PostRemoteCommand(eREMOTE_COMMAND_DRIVER_ENTRY_DATA, strText)) return;
    // The outbox refuses (and logs) a message longer than a linked copy accepts.
    const size_t nLength = strText.size() + structLinkMessage::eRemoteCommandMinSize;
    if (nLength > static_cast<size_t>(structLinkMessage::eMaxLength)) BxMessageBox(kTooLargeToSend);
}

// ---------------------------------------------------------------- the driver catalogue

std::string CEntryDlgLogic::CatalogDriverName(const std::string& strPath)
{
    return NameWithoutExtension(strPath);
}

void CEntryDlgLogic::OnBnClickedButtonCatalog()
{
    TRACE_ENTER();
    // 1.
    const std::vector<std::string> arrFiles = m_surface.ChooseCatalogFiles(kDriversKey, DictionaryText(5), kCatalogFilter);
    if (arrFiles.empty()) return;
    // 2.
    m_bListChanged = true;
    CEntryWaitCursor wait(m_surface);
    RememberFileDialogFolder(arrFiles.front(), kDriversKey);
    // 3. Each name goes to the next row whose Driver cell is empty.
    const int nDriverCol = m_colManager.GetPhysCol(eEntryDriver, false);
    // nRow carries over between files, so each search resumes after the last name placed and
    // filled cells are never overwritten. With rows 0 and 2 filled, three files land in rows 1, 3
    // and 4.
    int nRow = 0;
    for (const std::string& strFile : arrFiles) {
        const std::string strName = CatalogDriverName(strFile);
        if (strName.empty()) continue;
        while (nRow < eRows && !GetListText(nRow, nDriverCol).empty()) ++nRow;
        // Once the rows run out, each remaining name is only traced.
        if (nRow >= eRows) {
            TraceLine("Entry grid: no empty row left for catalogue driver " + strName);
            continue;
        }
        SetItem(nRow, nDriverCol, strName);
    }
    // 4.
    FindHeatDistribution();
}

// ---------------------------------------------------------------- the printed list

void CEntryDlgLogic::PreparePrint(CPrintListLayout& print, std::string& strTitle)
{
    const std::string strEvent = g_pSettings->Event.Get();
    strTitle = DictionaryText(26);
    if (!strEvent.empty()) strTitle += " - " + strEvent;
    // RowsToSort sets how many rows are printed.
    print.SetMaxRows(RowsToSort());
    print.SetLandscape(true);
    // Without a format the list prints at size 16.
    print.SetListFontSize(m_pFormat ? m_pFormat->GetPrintFontSize() : 16);
    print.SetTitleFontSize(20);
    print.SetFooterFontSize(20);
    SetRaceHeaderTexts(print);
}

void CEntryDlgLogic::OnBnClickedButtonPrint()
{
    TRACE_ENTER();
    CPrintListLayout print;
    std::string strTitle;
    PreparePrint(print, strTitle);
    ListPrinting().Print(print, m_list, strTitle);
}

// ---------------------------------------------------------------- the guides

void CEntryDlgLogic::OnBnClickedHelp()
{
    TRACE_ENTER();
    // The guide pages are found relative to the program path, not the data path.
    CExternalProgram::GetInstance()->OpenInBrowser(AppContext().GetProgramPath() + kHelpPage);
}

void CEntryDlgLogic::OnBnClickedHelpVideo()
{
    TRACE_ENTER();
    CExternalProgram::GetInstance()->OpenVideo(AppContext().GetProgramPath() + kHelpVideo);
}

void CEntryDlgLogic::OnBnClickedFacebook()
{
    TRACE_ENTER();
    CExternalProgram::GetInstance()->OpenFacebookPage();
}
