/*
 * Keeps the order and standing of the program's top-level windows in dynamic Qt properties on the
 * widgets: one holds a running count given as a box is shown, the other marks the fatal-error box.
 * Lookups walk QApplication::topLevelWidgets each time, so a deleted, hidden or minimised widget
 * drops out without any bookkeeping.
 */
#include "Dialogs/Prompts/WindowStacking.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// The order in which the boxes were shown (GUI thread only).
const char* const kStandingBoxOrder = "bxStandingBoxOrder";
const char* const kFatalBox = "bxFatalBox";
// Starts at 0 so the first marked box gets 1; an unmarked widget reads 0 from the missing property
// and is never taken for a marked one.
qulonglong g_nBoxesShown = 0;
}  // namespace

void StandOverRunningModal(QWidget* pWindow)
{
    QWidget* pModal = QApplication::activeModalWidget();
    if (!pWindow || !pModal || pModal == pWindow || !pWindow->isWindow()) return;
    // Nothing stands over the fatal-error box: it would cover what ends the program.
    if (pModal->property(kFatalBox).toBool()) return;
    // winId() creates the native windows, without which windowHandle() is null and no transient
    // parent can be set.
    pWindow->winId();
    pModal->winId();
    QWindow* pHandle = pWindow->windowHandle();
    if (pHandle && pHandle->transientParent() != pModal->windowHandle())
        pHandle->setTransientParent(pModal->windowHandle());
}

void MarkStandingBox(QWidget* pBox)
{
    if (pBox) pBox->setProperty(kStandingBoxOrder, ++g_nBoxesShown);
}

void MarkFatalBox(QWidget* pBox)
{
    if (pBox) pBox->setProperty(kFatalBox, true);
}

QWidget* StandingFatalBox()
{
    for (QWidget* p : QApplication::topLevelWidgets())
        if (p->property(kFatalBox).toBool() && p->isVisible()) return p;
    return nullptr;
}

unsigned long long StandingBoxesMarked() { return g_nBoxesShown; }

QWidget* NewestStandingBox(const QWidget* pExcept, unsigned long long nAfter)
{
    QWidget* pNewest = nullptr;
    // Starts at nAfter so only later boxes can win: with boxes 1, 2 and 3 standing and nAfter 2,
    // only box 3 is returned.
    qulonglong nNewest = nAfter;
    for (QWidget* p : QApplication::topLevelWidgets()) {
        const qulonglong nOrder = p->property(kStandingBoxOrder).toULongLong();
        if (nOrder <= nNewest || p == pExcept || !p->isVisible() || p->isMinimized()) continue;
        pNewest = p;
        nNewest = nOrder;
    }
    return pNewest;
}

void RaiseStandingBoxes()
{
    std::vector<std::pair<qulonglong, QWidget*>> boxes;
    for (QWidget* p : QApplication::topLevelWidgets()) {
        const qulonglong nOrder = p->property(kStandingBoxOrder).toULongLong();
        if (nOrder != 0 && p->isVisible() && !p->isMinimized()) boxes.emplace_back(nOrder, p);
    }
    // Orders are unique, so the sort puts the oldest first; each raise() lifts one box over those
    // before it, leaving the newest on top.
    std::sort(boxes.begin(), boxes.end());
    for (const auto& box : boxes) box.second->raise();
}
