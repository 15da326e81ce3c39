/*
 * Opens file dialogs in the folder stored for a purpose key; ChooseOpenFile converts the filter,
 * asks for one existing file and returns its path.
 */
#include "Dialogs/Common/FileDialogs.h"

#include "CoreCode/Desktop/FileDialogFolders.h"

#include <QDir>

void PrepareFileDialog(QFileDialog& dlg, const std::string& strKey)
{
    const QString strFolder = QString::fromStdString(FileDialogStartFolder(strKey));
    // An empty or missing folder is ignored, and the dialog keeps its own starting directory.
    if (!strFolder.isEmpty() && QDir(strFolder).exists()) dlg.setDirectory(strFolder);
}

std::string ChooseOpenFile(QWidget* pParent, const std::string& strKey, const std::string& strTitle,
                           const std::string& strFilter)
{
    QFileDialog dlg(pParent, QString::fromStdString(strTitle));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setNameFilter(QString::fromStdString(FileDialogFilterToQt(strFilter)));
    PrepareFileDialog(dlg, strKey);
    const bool bChosen = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    const std::string strPath = bChosen ? dlg.selectedFiles().front().toStdString() : std::string();
    FreeFileDialogBuffers(dlg);
    return strPath;
}
