// Entry of the Qt tests: one QApplication for every test (offscreen platform).
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QWidget>

#include <string>

#include "GlobalStateGuard.h"
#include "TestSupport.h"

int main(int argc, char** argv)
{
    // Every temp folder of the run, the peers' and the death tests' too, goes with it.
    CRunTempFolder runTemp(argc, argv);
    // Windows draw offscreen unless a display is asked for explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Pictures of windows go to the build tree's artifacts folder unless asked elsewhere.
    if (qEnvironmentVariableIsEmpty("BREXOVANT_ARTIFACTS")) qputenv("BREXOVANT_ARTIFACTS", BREXOVANT_TEST_ARTIFACTS);
    // Qt's own settings (the file dialogs' last folder and history) go to a
    // folder of this run, so no earlier run or user decides where a file
    // dialog opens.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    QApplication app(argc, argv);
    // The faces the windows name, as the program maps them.
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Microsoft Sans Serif", "Liberation Sans");
    // No window test may start the desktop's real programs: a do-nothing
    // stand-in answers to xdg-open.
    QTemporaryDir standIns;
    QFile::link(QStringLiteral(BREXOVANT_ARG_RECORDER), standIns.path() + QStringLiteral("/xdg-open"));
    qputenv("PATH", standIns.path().toUtf8() + ":" + qgetenv("PATH"));
    // No test leaves a window of its own showing for the next one.
    CGlobalStateGuard::Install().AddCheck(
        {"windows left showing",
         [] {
             std::string strShown;
             for (QWidget* pWidget : QApplication::topLevelWidgets())
                 if (pWidget->isVisible())
                     strShown += std::string(pWidget->metaObject()->className()) + " \"" +
                                 pWidget->windowTitle().toStdString() + "\" ";
             return strShown.empty() ? std::string("none") : strShown;
         },
         [] {
             for (QWidget* pWidget : QApplication::topLevelWidgets())
                 if (pWidget->isVisible()) pWidget->close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }});
    return RunGuardedTests(&argc, argv);
}
