#!/usr/bin/env python3
"""Tests of the choice of files the test command compiles alone
(scripts/alone-files.py).

Each test builds a throwaway git repository of a few files that include one
another and a build folder whose compile_commands.json names the check's
objects, makes a change and asks which objects the change can fail: every
file that includes a touched header at any depth, and no other. CTest runs
this as AloneFilesTest.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPT = os.path.join(TOP, "scripts", "alone-files.py")

ENV = {k: v for k, v in os.environ.items() if not k.startswith(("GIT_", "BREXOVANT_"))}
ENV.update(GIT_CONFIG_GLOBAL=os.devnull, GIT_CONFIG_NOSYSTEM="1", GIT_AUTHOR_NAME="Tester",
           GIT_AUTHOR_EMAIL="tester@example.invalid", GIT_COMMITTER_NAME="Tester",
           GIT_COMMITTER_EMAIL="tester@example.invalid")

# The tree: Engine.cpp includes Engine.h, which includes Clock.h (named from
# the top of the tree), which includes Units.h (named beside it); Page.cpp
# includes BuildConfig.h, which the build writes from cmake/BuildConfig.h.in;
# Lone.cpp includes nothing of the project. Clock.h and Units.h have no .cpp
# of their own: each has a check of its own.
TREE = {
    "Core/Engine.h": '#pragma once\n#include "Core/Time/Clock.h"\n',
    "Core/Engine.cpp": '#include "Core/Engine.h"\n',
    "Core/Time/Clock.h": '#pragma once\n#include "Units.h"\n',
    "Core/Time/Units.h": "#pragma once\nusing Ms = long;\n",
    "Web/Page.cpp": '#include "BuildConfig.h"\n#include <string>\n',
    "cmake/BuildConfig.h.in": "#define VERSION \"@V@\"\n",
    "Lone.cpp": "#include <vector>\n",
}
SOURCES = ["Core/Engine.cpp", "Web/Page.cpp", "Lone.cpp"]
HEADER_CHECKS = ["Core/Time/Clock.h", "Core/Time/Units.h"]


class AloneFiles(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="alone-files-")
        self.addCleanup(shutil.rmtree, self.root)
        for name, text in TREE.items():
            self.write(name, text)
        self.git("init", "-q")
        self.git("add", ".")
        self.git("commit", "-q", "-m", "tree")
        self.base = self.git("rev-parse", "HEAD")
        # The build folder lies outside the tree, as the objects name it.
        self.build = tempfile.mkdtemp(prefix="alone-build-")
        self.addCleanup(shutil.rmtree, self.build)
        commands = []
        for name in SOURCES:
            commands.append(self.entry(os.path.join(self.root, name), f"CMakeFiles/x_alone.dir/{name}.o"))
        for name in HEADER_CHECKS:
            check = os.path.join(self.build, "headers-alone", name + ".cpp")
            os.makedirs(os.path.dirname(check), exist_ok=True)
            with open(check, "w", encoding="utf-8") as f:
                f.write(f'#include "{name}"\n')
            commands.append(self.entry(check, f"CMakeFiles/x_alone.dir/headers-alone/{name}.cpp.o"))
        # An object of the program itself is never the check's.
        commands.append(self.entry(os.path.join(self.root, "Lone.cpp"), "CMakeFiles/x.dir/Lone.cpp.o"))
        with open(os.path.join(self.build, "compile_commands.json"), "w", encoding="utf-8") as f:
            json.dump(commands, f)

    def entry(self, source, obj):
        return {"directory": self.build, "file": source, "command": f"/usr/bin/c++ -I{self.root} -o {obj} -c {source}"}

    def git(self, *args):
        return subprocess.run(["git", *args], cwd=self.root, env=ENV, check=True, capture_output=True,
                              text=True).stdout.strip()

    def write(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def chosen(self, base=None):
        run = subprocess.run([sys.executable, SCRIPT, self.build, base or self.base], cwd=self.root, env=ENV,
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return sorted(line.replace("CMakeFiles/x_alone.dir/", "").replace("headers-alone/", "check ")
                      .replace(".cpp.o", "").replace(".o", "") for line in run.stdout.split())

    def test_a_change_chooses_every_file_that_includes_what_it_touched(self):
        cases = [
            ("a header deep down: its check, the header above and the file",
             {"Core/Time/Units.h": "#pragma once\n"},
             ["Core/Engine", "check Core/Time/Clock.h", "check Core/Time/Units.h"]),
            ("a header named from the top", {"Core/Time/Clock.h": "#pragma once\n"},
             ["Core/Engine", "check Core/Time/Clock.h"]),
            ("a file alone", {"Lone.cpp": "int x;\n"}, ["Lone"]),
            ("the template of a header the build writes", {"cmake/BuildConfig.h.in": "#define VERSION 1\n"},
             ["Web/Page"]),
            ("a new header a file now includes",
             {"Core/Extra.h": "#pragma once\n", "Web/Page.cpp": '#include "Core/Extra.h"\n'}, ["Web/Page"]),
            ("no C++ file", {"README.md": "words\n"}, []),
        ]
        for name, edits, expected in cases:
            with self.subTest(name):
                self.git("reset", "-q", "--hard", self.base)
                self.git("clean", "-q", "-fd")
                for path, text in edits.items():
                    self.write(path, text)
                self.assertEqual(self.chosen(), sorted(expected))

    def test_a_committed_change_counts_from_the_base_and_all_takes_every_file(self):
        self.write("Core/Time/Units.h", "#pragma once\nusing Ms = int;\n")
        self.git("commit", "-q", "-am", "units")
        self.assertEqual(self.chosen(), ["Core/Engine", "check Core/Time/Clock.h", "check Core/Time/Units.h"])
        self.assertEqual(self.chosen("HEAD"), [])
        self.assertEqual(self.chosen("all"), sorted(["Core/Engine", "Web/Page", "Lone", "check Core/Time/Clock.h",
                                                     "check Core/Time/Units.h"]))


if __name__ == "__main__":
    unittest.main()
