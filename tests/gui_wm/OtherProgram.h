// A window of another program on the tests' desktop: an editor the race
// director types in beside Brexovant (tests/tools/OtherProgramWindow.cpp),
// a process of its own, stopped by its pid when the test ends.
#pragma once

#include "PeerProcess.h"
#include "PrivateDesktop.h"
#include "WindowTestSupport.h"

#include <QApplication>

#include <string>

class COtherProgram
{
public:
    // Starts it with its window at (x, y); false when it did not show.
    bool Start(int x, int y, int nWidth = 400, int nHeight = 60)
    {
        if (!m_process.StartUntilOutput({BREXOVANT_OTHER_PROGRAM, "Editor", std::to_string(x), std::to_string(y),
                                         std::to_string(nWidth), std::to_string(nHeight)},
                                        "window "))
            return false;
        const std::string strOutput = m_process.Output();
        m_nWindow = std::stoul(strOutput.substr(strOutput.find("window ") + 7));
        return m_nWindow != 0;
    }

    // The director clicks into it: true once it has the keys and no window
    // of the program does.
    bool TakeTheKeys()
    {
        for (int n = 0; n < 5 && !HasTheKeys(); ++n) {
            ActivateAsTheDirector(m_nWindow);
            WaitUntil([&] { return HasTheKeys(); }, 1000, PumpEvents);
        }
        return WaitUntil([&] { return HasTheKeys() && !QApplication::activeWindow(); }, 5000, PumpEvents);
    }

    // It has the keys on the X server and for the window manager.
    bool HasTheKeys() const
    {
        return InputFocusOnTheServer() == m_nWindow && ActiveWindowOfTheWindowManager() == m_nWindow;
    }
    // How many times it lost the keys since it started.
    int TimesTheKeysWent() const { return Count("focus-out\n"); }
    // How many keys were typed in it.
    int KeysTyped() const { return Count("key "); }
    unsigned long Window() const { return m_nWindow; }

private:
    int Count(const std::string& strWhat) const
    {
        const std::string strOutput = m_process.Output();
        int nCount = 0;
        for (size_t n = strOutput.find(strWhat); n != std::string::npos; n = strOutput.find(strWhat, n + 1)) ++nCount;
        return nCount;
    }

    CPeerProcess m_process;
    unsigned long m_nWindow = 0;
};
