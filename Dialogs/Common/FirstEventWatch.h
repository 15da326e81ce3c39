// Runs work once, when a window first gets an event of a kind: its first
// paint (it stands on the screen then, managed by the window manager), its
// first activation (the window manager has framed it and given it the keys).
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>

class CFirstEventWatch : public QObject
{
public:
    // Lives with the watched window; the work runs on the GUI thread's event
    // loop just after that first event.
    CFirstEventWatch(QWidget* pWatched, QEvent::Type eType, std::function<void()> fnWork);

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    QEvent::Type m_eType;
    std::function<void()> m_fnWork;
};
