// File dialogs open in the folder used last for the same purpose.
#pragma once

#include <QFileDialog>

#include <string>

// Points the dialog at the purpose's folder before it is shown.
void PrepareFileDialog(QFileDialog& dlg, const std::string& strKey);
// Nothing to release here; kept so callers read as the other dialogs do.
inline void FreeFileDialogBuffers(QFileDialog&) {}
