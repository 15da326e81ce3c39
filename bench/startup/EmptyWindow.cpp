// The yardstick of the start-up benchmark: an empty Qt 6 window, shown and
// left to the event loop.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty window"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
