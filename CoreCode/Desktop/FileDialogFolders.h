// Where file dialogs open: each purpose ("Setups", "EntryLists", "History",
// "Language" ...) remembers the folder used last in section "Path" of
// Brexovant.ini. The Qt dialog itself lives with the windows.
#pragma once

#include <string>

// The folder a dialog of this purpose opens in: the remembered one, else data
// folder + key + "/" (program folder + key + "/" for "Language").
std::string FileDialogStartFolder(const std::string& strKey);
// Remembers the chosen path's folder (up to and including its last '/'; the
// empty text when it has none) for the purpose.
void RememberFileDialogFolder(const std::string& strChosenPath, const std::string& strKey);
// The system's filter text ("Text files (*.txt)|*.txt|All Files (*.*)|*.*||")
// in Qt's form ("Text files (*.txt) (*.txt);;All Files (*.*) (*)").
std::string FileDialogFilterToQt(const std::string& strFilter);
