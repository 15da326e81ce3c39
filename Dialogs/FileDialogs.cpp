/*
 * Points a file dialog at the folder remembered for a key, if that folder still exists.
 */
#include "FileDialogs.h"

#include "FileDialogFolders.h"

#include <QDir>

void PrepareFileDialog(QFileDialog& dlg, const std::string& strKey)
{
    const QString strFolder = QString::fromStdString(FileDialogStartFolder(strKey));
    if (!strFolder.isEmpty() && QDir(strFolder).exists()) dlg.setDirectory(strFolder);
}
