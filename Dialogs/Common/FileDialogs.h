// File dialogs open in the folder used last for the same purpose.
#pragma once

#include <QFileDialog>

#include <string>

// Points the dialog at the purpose's folder before it is shown.
void PrepareFileDialog(QFileDialog& dlg, const std::string& strKey);
// The open-file dialog for one existing file: the filter in the system's
// form ("Text files|*.txt||"), started in the purpose's folder. The chosen
// path, empty when cancelled.
std::string ChooseOpenFile(QWidget* pParent, const std::string& strKey, const std::string& strTitle,
                           const std::string& strFilter);
// Nothing to release here; kept so callers read as the other dialogs do.
inline void FreeFileDialogBuffers(QFileDialog&) {}
