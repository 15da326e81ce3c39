// Entry of the Qt-free tests: every test runs under the guard of the
// program's globals.
#include "GlobalStateGuard.h"
#include "TestSupport.h"

int main(int argc, char** argv)
{
    // Every temp folder of the run, the peers' and the death tests' too, goes with it.
    CRunTempFolder runTemp(argc, argv);
    return RunGuardedTests(&argc, argv);
}
