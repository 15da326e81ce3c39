// The program: builds the application, shows the main window, runs the event
// loop and returns its exit code.
#include "AppContext.h"
#include "QtUserPrompt.h"
#include "TraceLog.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <clocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Numbers are written and read in the "C" form whatever the desktop's locale.
    std::setlocale(LC_NUMERIC, "C");
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Microsoft Sans Serif", "Liberation Sans");

    CTraceLog::CreateInstance();
    CQtUserPrompt prompt;
    SetUserPrompt(&prompt);

    QWidget window;
    window.setWindowTitle(QString::fromStdString("Brexovant Version " + AppContext().GetVersion()));
    auto* pLayout = new QVBoxLayout(&window);
    pLayout->addWidget(new QLabel(QString::fromStdString("Brexovant " + AppContext().GetVersion()), &window));
    window.resize(480, 200);
    window.show();
    int nResult = app.exec();

    SetUserPrompt(nullptr);
    CTraceLog::DestroyInstance();
    return nResult;
}
