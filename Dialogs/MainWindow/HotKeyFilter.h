// The program's hot keys under Qt: an application-wide event filter. While
// one of its owner windows is active and not minimised, a key press (auto-
// repeats included) that matches a registered key goes to the handler and
// is consumed, so it never reaches the focused control. Keys pressed in
// other windows, and in other programs, are left alone. When an owner is
// activated, deactivated, minimised or restored, the activation handler
// hears whether an owner is still the active window, so that the keys are
// taken while any owner is active and released when none is.
#pragma once

#include "Platform/Devices/HotKeyTable.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class CQtHotKeyFilter : public QObject, public CHotKeyTable
{
    Q_OBJECT
public:
    // Installs itself on the application and as the program's hot-key service.
    explicit CQtHotKeyFilter(std::function<int(int)> fnHandler, QObject* pParent = nullptr);
    ~CQtHotKeyFilter() override;

    void AddOwner(QWidget* pWindow);
    void SetActivationHandler(std::function<void(bool)> fnHandler) { m_fnActivation = std::move(fnHandler); }
    void RemoveOwner(QWidget* pWindow);
    // One of the owner windows is the active window and not minimised.
    bool IsOwnerActive() const;
    bool IsOwner(const QObject* pObject) const;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    std::function<int(int)> m_fnHandler;
    std::function<void(bool)> m_fnActivation;
    std::vector<QPointer<QWidget>> m_arrOwners;
};
