// What a killed program left behind in its own folders, removed at start-up:
// the temporary files of whole-file writes (".NAME.XXXXXX", AtomicFile.h),
// the checkpoint files not yet renamed into their slot ("CheckPoint*_NN.txt.tmp")
// and the scratch race-setup files ("SaveTemp.ini", "_TempRaceSetup.ini",
// "_TempRaceSetup2.ini"). Only the program's own names are touched: in the data
// folder the temporary files of its own files, in the folders it keeps there
// (Autosave, CheckPoint, EntryLists, MultiMedia, Setups, WebMirror and the
// folders inside them, links not followed) any temporary file. A temporary
// file that a running copy is still writing (it holds a lock on it) stays.
#pragma once

#include <string>

// Returns how many files were removed.
int RemoveStaleProgramFiles(const std::string& strDataPath);
