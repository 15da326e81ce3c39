// Windows that do not block, opened while a modal dialog runs.
#pragma once

class QWidget;

// A window that does not block, shown while a modal dialog runs (opened from
// that dialog, or by the race while it runs), stands over that dialog and
// takes input while it runs: the modal dialog becomes its transient parent.
// The window keeps its own lifetime and stays when the dialog closes. With no
// modal dialog running nothing changes.
void StandOverRunningModal(QWidget* pWindow);
