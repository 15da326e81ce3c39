// Entry of the Qt tests: one QApplication for every test (offscreen platform).
#include <QApplication>
#include <QFont>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Windows draw offscreen unless a display is asked for explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Pictures of windows go to the build tree's artifacts folder unless asked elsewhere.
    if (qEnvironmentVariableIsEmpty("BREXOVANT_ARTIFACTS")) qputenv("BREXOVANT_ARTIFACTS", BREXOVANT_TEST_ARTIFACTS);
    QApplication app(argc, argv);
    // The faces the windows name, as the program maps them.
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Microsoft Sans Serif", "Liberation Sans");
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
