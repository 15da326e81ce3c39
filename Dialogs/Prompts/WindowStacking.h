// Windows that do not block: opened while a modal dialog runs, and the boxes
// that stand waiting for the director's answer; the fatal-error box above them.
#pragma once

class QWidget;

// A window that does not block, shown while a modal dialog runs (opened from
// that dialog, or by the race while it runs), stands over that dialog and
// takes input while it runs: the modal dialog becomes its transient parent.
// The window keeps its own lifetime and stays when the dialog closes. With no
// modal dialog running nothing changes.
void StandOverRunningModal(QWidget* pWindow);

// A box that stands waiting for the director's answer without blocking (a
// message box that does not wait, the program's message window), marked as
// it is shown, in the order of showing (KeysBack.h).
void MarkStandingBox(QWidget* pBox);
// How many boxes were marked so far: the order of the last one.
unsigned long long StandingBoxesMarked();
// The marked box shown last that still stands, other than pExcept and
// marked after the nAfter-th; null when none does.
QWidget* NewestStandingBox(const QWidget* pExcept = nullptr, unsigned long long nAfter = 0);
// The fatal-error box, marked as it is shown: the program ends once it is
// answered, so nothing shown meanwhile stands over it or takes its keys.
void MarkFatalBox(QWidget* pBox);
// The fatal-error box while it stands, else null.
QWidget* StandingFatalBox();
// Brings every standing box (marked, shown, not minimised) to the front, in
// the order they were shown, without taking the keys: after the program
// showed a window of its own again by itself, no box stands behind it.
void RaiseStandingBoxes();
