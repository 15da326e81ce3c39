/*
 * Implements the race setup dialog's openers with Qt windows. Each Run method builds its dialog on
 * the stack over the given parent, runs it modally and, where it returns a bool, reports OK as
 * true. The phone-server pair both go through CPersonalCommunicationServerDlg::Open. Parents
 * arrive as void* and are cast to QWidget*.
 */
#include "Dialogs/Setup/QtRaceSetupOpeners.h"

#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/FileDialogs.h"
#include "Dialogs/Common/QtString.h"
#include "Dialogs/Link/PersonalCommunicationServerDlg.h"
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"
#include "Dialogs/RaceDay/FactoryDlg.h"
#include "Dialogs/Setup/AdvSetupDlg.h"
#include "Dialogs/Setup/PgmSetupDlg.h"
#include "Dialogs/Setup/TrkSetupDlg.h"
#include "Dialogs/WebPages/WEBPublishDlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

bool CQtRaceSetupOpeners::RunTrackSetup(void* pParent) { return RunTrackSetupDialog(static_cast<QWidget*>(pParent)); }

bool CQtRaceSetupOpeners::RunProgramSetup(void* pParent)
{
    return RunProgramSetupDialog(static_cast<QWidget*>(pParent));
}

bool CQtRaceSetupOpeners::RaisePhoneServerWindow()
{
    // The window is raised only when the engine already holds a communication server window;
    // otherwise false tells the caller that none exists.
    if (!g_pEngine || !g_pEngine->m_pCommunicationServerDlg) return false;
    CPersonalCommunicationServerDlg::Open();
    return true;
}

void CQtRaceSetupOpeners::CreatePhoneServerWindow() { CPersonalCommunicationServerDlg::Open(); }

bool CQtRaceSetupOpeners::RunWebPublish(void* pParent)
{
    TRACE_ENTER();
    CWEBPublishDlg dlg(static_cast<QWidget*>(pParent));
    return dlg.DoModal() == IDOK;
}

void CQtRaceSetupOpeners::RunFactoryDialog(void* pParent)
{
    TRACE_ENTER();
    CFactoryDlg dlg(static_cast<QWidget*>(pParent));
    dlg.DoModal();
}

bool CQtRaceSetupOpeners::RunAdvancedSetup(void* pParent, CSetupDlgData& data)
{
    TRACE_ENTER();
    CAdvSetupDlg dlg(static_cast<QWidget*>(pParent));
    // The copy is loaded before the window opens and written back only after OK, so Cancel leaves
    // data as it was.
    dlg.Logic().LoadFrom(data);
    if (dlg.DoModal() != IDOK) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dlg.Logic().StoreTo(data);
    QApplication::restoreOverrideCursor();
    return true;
}

std::string CQtRaceSetupOpeners::ChooseSetupFile(void* pParent, bool bSave)
{
    TRACE_ENTER();
    // The caption is a dictionary entry, one for saving and another for opening.
    QFileDialog dlg(static_cast<QWidget*>(pParent), ToQString(CDictionary::GetInstance()->Get(bSave ? 218 : 217)));
    dlg.setFileMode(bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setAcceptMode(bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The name is taken as typed: no extension added, no overwrite question.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setDefaultSuffix(QString());
    dlg.setNameFilter(ToQString(FileDialogFilterToQt("All Files (*.*)|*.*||")));
    PrepareFileDialog(dlg, "Setups");
    // Cancel and an empty selection both count as no choice, and the caller then gets an empty
    // string.
    const bool bChosen = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    FreeFileDialogBuffers(dlg);
    if (!bChosen) return std::string();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is lifted on the event loop's next pass, so it stays up while the caller
    // works with the returned path.
    QTimer::singleShot(0, [] { QApplication::restoreOverrideCursor(); });
    return dlg.selectedFiles().front().toStdString();
}
