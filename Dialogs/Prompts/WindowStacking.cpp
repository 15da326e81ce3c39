#include "Dialogs/Prompts/WindowStacking.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

void StandOverRunningModal(QWidget* pWindow)
{
    QWidget* pModal = QApplication::activeModalWidget();
    if (!pWindow || !pModal || pModal == pWindow || !pWindow->isWindow()) return;
    pWindow->winId();
    pModal->winId();
    QWindow* pHandle = pWindow->windowHandle();
    if (pHandle && pHandle->transientParent() != pModal->windowHandle())
        pHandle->setTransientParent(pModal->windowHandle());
}
