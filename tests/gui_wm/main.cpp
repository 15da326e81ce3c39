// Entry of the window tests that need a window manager: one private desktop
// (Xvfb with openbox, 1280x800) for the whole run and one QApplication on it.
#include "Dialogs/Logic/Common/FrameReckoning.h"
#include "Dialogs/Logic/Common/ResizableLayout.h"
#include "GlobalStateGuard.h"
#include "PrivateDesktop.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    // Every temp folder of the run, the peers' and the death tests' too, goes with it.
    CRunTempFolder runTemp(argc, argv);
    // Listing the tests needs no desktop.
    bool bListOnly = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) bListOnly = true;
    if (!bListOnly && Desktop().Start(1280, 800)) qputenv("QT_QPA_PLATFORM", "xcb");
    else qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("BREXOVANT_ARTIFACTS")) qputenv("BREXOVANT_ARTIFACTS", BREXOVANT_TEST_ARTIFACTS);
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    // No window test may start the desktop's real programs.
    QTemporaryDir standIns;
    QFile::link(QStringLiteral(BREXOVANT_ARG_RECORDER), standIns.path() + QStringLiteral("/xdg-open"));
    qputenv("PATH", standIns.path().toUtf8() + ":" + qgetenv("PATH"));
    int nResult = 0;
    {
        QApplication app(argc, argv);
        QFont::insertSubstitution("Arial", "Liberation Sans");
        QFont::insertSubstitution("Microsoft Sans Serif", "Liberation Sans");
        // The frame learned from the window manager is the program's: each
        // test starts without one, as the program does.
        CGlobalStateGuard::Install().AddCheck(
            {"learned window frame", [] { return FrameReckoning().HasLearned() ? "learned" : "none"; },
             [] { FrameReckoning().Forget(); }});
        nResult = RunGuardedTests(&argc, argv);
    }
    Desktop().Stop();
    return nResult;
}
