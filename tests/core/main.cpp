// Entry of the Qt-free tests: every test runs under the guard of the
// program's globals.
#include "GlobalStateGuard.h"

int main(int argc, char** argv)
{
    return RunGuardedTests(&argc, argv);
}
