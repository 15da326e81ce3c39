// The window hand-off (WindowHandOff.h) of a program or test without an
// engine: the work waits in an inbox of its own until the owner's tick
// drains it.
#pragma once

#include "CoreCode/RaceModel/EngineInbox.h"
#include "CoreCode/RaceModel/WindowHandOff.h"

#include <cstddef>
#include <functional>
#include <utility>

class CInboxWindowHandOff : public IWindowHandOff
{
public:
    void Post(std::function<void()> work) override { m_inbox.Post(std::move(work)); }
    size_t Drain() { return m_inbox.Drain(); }

private:
    CEngineInbox m_inbox;
};
