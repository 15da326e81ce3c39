// Runs a piece of work under the wait cursor.
#pragma once

#include <QApplication>

template <class F>
void WithWaitCursor(F fn)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fn();
    QApplication::restoreOverrideCursor();
}
