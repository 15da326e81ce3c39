// Starting other programs: always with an argument vector (posix_spawn),
// never through a command interpreter, so no text handed to a program can
// run commands of its own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts vecArgs[0] with the arguments that follow. A program name without a
// '/' is searched on PATH. strWorkDir, when not empty, becomes the started
// program's working directory (the caller's own stays as it is). fdStdout,
// when not -1, becomes the program's standard output. Returns 0 and the
// child's pid, or the error number of the failed start.
int SpawnProgram(const std::vector<std::string>& vecArgs, const std::string& strWorkDir, pid_t& pid,
                 int fdStdout = -1);

// True when the child has ended (it is reaped then); never blocks.
bool HasProcessEnded(pid_t pid);

// Reaps the child whenever it ends, without the caller waiting for it.
void ReapInBackground(pid_t pid);

// Runs a program to its end (at most nTimeoutMs, then it is killed) and
// answers what it wrote to its standard output; empty when it could not run.
std::string RunAndCapture(const std::vector<std::string>& vecArgs, int nTimeoutMs = 5000);
