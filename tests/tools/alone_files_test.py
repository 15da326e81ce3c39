#!/usr/bin/env python3
"""Tests of the choice of files the test command compiles alone
(scripts/alone-files.py), of the base it measures the change from
(scripts/change-base.sh), and of the compile itself.

Each test of the choice builds a throwaway git repository of a few files
that include one another and a build folder whose compile_commands.json
names the check's objects (and whose build.ninja names the build files it
read), makes a change and asks which objects the change can fail: every
file that includes a touched header at any depth, and no other; every file
when the change touches the check's own machinery, or a build file the
build read where it cannot compare with the base. A small CMake project
configured at the base and after the change shows the files whose compile
command the change changed chosen, and no other. The tests of the base make
throwaway histories. The compile test configures a copy of this tree with
the check (BREXOVANT_CHECK_ALONE) and a file that lacks an include, and
compiles files alone through the check's own machinery: a file that
compiles alone passes, the one that lacks an include fails. CTest runs this
as AloneFilesTest.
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
CHANGE_BASE = os.path.join(TOP, "scripts", "change-base.sh")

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
        # The build files its configuration read, as Ninja's rule that
        # configures again lists them: not Web/CMakeLists.txt.
        read = [os.path.join(self.root, name) for name in ("CMakeLists.txt", "cmake/Flags.cmake",
                                                          "cmake/BuildConfig.h.in")]
        with open(os.path.join(self.build, "build.ninja"), "w", encoding="utf-8") as f:
            f.write("build build.ninja: RERUN_CMAKE %s/CMakeFiles/cmake.verify_globs | /usr/share/cmake/X.cmake %s "
                    "CMakeCache.txt\n  pool = console\n" % (self.build, " ".join(read)))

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
        self.said = run.stderr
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

    def test_a_moved_file_counts_at_its_old_path_too(self):
        # The build folder still names the object at the old path, as a build
        # configured before the move does.
        os.makedirs(os.path.join(self.root, "Moved"))
        self.git("mv", "Lone.cpp", "Moved/Lone.cpp")
        self.git("commit", "-q", "-m", "moved")
        self.assertEqual(self.chosen(), ["Lone"])

    def test_a_change_to_the_check_or_to_what_the_build_read_chooses_every_file(self):
        every = sorted(["Core/Engine", "Web/Page", "Lone", "check Core/Time/Clock.h", "check Core/Time/Units.h"])
        cases = [("scripts/alone-files.py", every, "the check itself"),
                 ("scripts/change-base.sh", every, "the check itself"),
                 ("cmake/SyntaxOnly.sh", every, "the check itself"),
                 # Read by the build, with no options to configure the base with.
                 ("CMakeLists.txt", every, "the build's files"),
                 ("cmake/Flags.cmake", every, "the build's files"),
                 # Not read by the build (another build's, the tests').
                 ("Web/CMakeLists.txt", [], "touches 0 source files; 0 of 5 objects")]
        for name, expected, said in cases:
            with self.subTest(name):
                self.git("reset", "-q", "--hard", self.base)
                self.git("clean", "-q", "-fd")
                self.write(name, "# changed\n")
                self.assertEqual(self.chosen(), expected)
                self.assertIn(said, self.said)
                if expected:
                    self.assertIn("(%s)" % name, self.said)


def need_tools(test, *tools):
    for tool in tools:
        if not shutil.which(tool):
            test.skipTest(tool + " is not installed")


class AloneFilesAgainstTheBase(unittest.TestCase):
    """A change to a build file the build reads: the build configured at the
    base and after the change, and the objects whose compile command, or a
    header the build writes, differs chosen."""

    PROJECT = {
        "CMakeLists.txt": "cmake_minimum_required(VERSION 3.16)\nproject(T CXX)\n"
                          "set(CMAKE_EXPORT_COMPILE_COMMANDS ON)\nset(V 1)\n"
                          "configure_file(cmake/BuildConfig.h.in ${CMAKE_BINARY_DIR}/generated/BuildConfig.h)\n"
                          "add_library(x_alone OBJECT Core/Engine.cpp Web/Page.cpp Lone.cpp)\n"
                          "target_include_directories(x_alone PRIVATE ${CMAKE_SOURCE_DIR} "
                          "${CMAKE_BINARY_DIR}/generated)\n"
                          "set_source_files_properties(Lone.cpp PROPERTIES COMPILE_DEFINITIONS LONE=1)\n",
        "tests/CMakeLists.txt": "# not read by the build\n",
        ".gitignore": "build/\n",
        "Core/Engine.h": "#pragma once\n",
        "Core/Engine.cpp": '#include "Core/Engine.h"\n',
        "Web/Page.cpp": '#include "BuildConfig.h"\n',
        "cmake/BuildConfig.h.in": "#define V @V@\n",
        "Lone.cpp": "int lone;\n",
    }

    def setUp(self):
        need_tools(self, "cmake", "ninja")
        self.root = tempfile.mkdtemp(prefix="alone-base-")
        self.addCleanup(shutil.rmtree, self.root)
        for name, text in self.PROJECT.items():
            path = os.path.join(self.root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        self.git("init", "-q")
        self.git("add", ".")
        self.git("commit", "-q", "-m", "tree")
        self.base = self.git("rev-parse", "HEAD")

    def git(self, *args):
        return subprocess.run(["git", *args], cwd=self.root, env=ENV, check=True, capture_output=True,
                              text=True).stdout.strip()

    def chosen(self, edit):
        self.git("reset", "-q", "--hard", self.base)
        name, old, new = edit
        path = os.path.join(self.root, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new))
        build = os.path.join(self.root, "build")
        shutil.rmtree(build, ignore_errors=True)
        configure = subprocess.run(["cmake", "-S", self.root, "-B", build, "-G", "Ninja"], capture_output=True,
                                   text=True)
        self.assertEqual(configure.returncode, 0, configure.stderr)
        run = subprocess.run([sys.executable, SCRIPT, build, self.base, "--"], cwd=self.root, env=ENV,
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.said = run.stderr
        return sorted(line.replace("CMakeFiles/x_alone.dir/", "").replace(".cpp.o", "") for line in run.stdout.split())

    def test_the_objects_whose_compile_the_change_changed(self):
        cases = [
            ("a comment", ("CMakeLists.txt", "set(V 1)", "set(V 1) # one"), []),
            ("one file's definitions", ("CMakeLists.txt", "LONE=1", "LONE=2"), ["Lone"]),
            ("every file's flags", ("CMakeLists.txt", "project(T CXX)", "project(T CXX)\nadd_compile_options(-DX)"),
             ["Core/Engine", "Lone", "Web/Page"]),
            ("a value the build writes into a header", ("CMakeLists.txt", "set(V 1)", "set(V 2)"), ["Web/Page"]),
            ("a build file the build does not read", ("tests/CMakeLists.txt", "not", "never"), []),
        ]
        for name, edit, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.chosen(edit), expected)
        self.assertIn("touches 0 source files; 0 of 3 objects", self.said)

    def test_a_base_that_does_not_configure_chooses_every_file(self):
        self.assertEqual(self.chosen(("CMakeLists.txt", "set(V 1)", "set(V 1) # one")), [])
        # The base's build breaks (the change mends it): nothing to compare with.
        self.git("reset", "-q", "--hard", self.base)
        with open(os.path.join(self.root, "CMakeLists.txt"), "a", encoding="utf-8") as f:
            f.write("message(FATAL_ERROR broken)\n")
        self.git("commit", "-q", "-am", "broken")
        self.base = self.git("rev-parse", "HEAD")
        self.assertEqual(self.chosen(("CMakeLists.txt", "message(FATAL_ERROR broken)", "")),
                         ["Core/Engine", "Lone", "Web/Page"])
        self.assertIn("does not configure at the base", self.said)


class ChangeBase(unittest.TestCase):
    """Where the change is measured from, in throwaway histories."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="change-base-")
        self.addCleanup(shutil.rmtree, self.root)
        self.repo = os.path.join(self.root, "repo")
        os.makedirs(self.repo)
        self.git("init", "-q", "-b", "main")
        for n in range(3):
            self.commit("main %d" % n)

    def git(self, *args, cwd=None):
        return subprocess.run(["git", *args], cwd=cwd or self.repo, env=ENV, check=True, capture_output=True,
                              text=True).stdout.strip()

    def commit(self, text, cwd=None):
        with open(os.path.join(cwd or self.repo, "file.txt"), "a", encoding="utf-8") as f:
            f.write(text + "\n")
        self.git("add", "file.txt", cwd=cwd)
        self.git("commit", "-q", "-m", text, cwd=cwd)
        return self.git("rev-parse", "HEAD", cwd=cwd)

    def base(self, cwd=None):
        """(base, how, doubt) as change_base finds them."""
        script = '. "$1"; change_base "" || echo "none $?"; printf "%s\\n%s\\n%s\\n" "$change_base" "$change_base_how" ' \
                 '"$change_base_doubt"'
        run = subprocess.run(["bash", "-c", script, "base", CHANGE_BASE], cwd=cwd or self.repo, env=ENV,
                             capture_output=True, text=True, check=True)
        return tuple(run.stdout.split("\n")[:3])

    def test_a_branch_is_measured_from_where_it_left_the_default_branch(self):
        fork = self.git("rev-parse", "HEAD")
        self.git("checkout", "-q", "-b", "work")
        self.commit("work 1")
        self.commit("work 2")
        self.assertEqual(self.base(), (fork, "the merge-base with main", ""))

    def test_on_the_default_branch_the_last_merge_and_what_came_after_it(self):
        before = self.git("rev-parse", "HEAD")
        self.git("checkout", "-q", "-b", "work")
        self.commit("work 1")
        self.git("checkout", "-q", "main")
        self.git("merge", "-q", "--no-ff", "-m", "merge work", "work")
        merge = self.git("rev-parse", "--short", "HEAD")
        self.commit("after the merge")
        self.assertEqual(self.base(), (before, "the first parent of the last merge on main, " + merge, ""))

    def test_without_a_base_to_trust_it_says_why(self):
        # No merge on the default branch: the previous commit, a guess.
        head_before = self.git("rev-parse", "HEAD~1")
        base, how, doubt = self.base()
        self.assertEqual((base, how), (head_before, "the previous commit"))
        self.assertIn("no merge", doubt)
        # A single-branch clone of a branch: it cannot tell the default branch.
        self.git("checkout", "-q", "-b", "work")
        self.commit("work 1")
        clone = os.path.join(self.root, "clone")
        self.git("clone", "-q", "--single-branch", "--branch", "work", "file://" + self.repo, clone, cwd=self.root)
        self.assertIn("single-branch", self.base(clone)[2])
        # A shallow clone: its history may be cut off.
        shallow = os.path.join(self.root, "shallow")
        self.git("clone", "-q", "--depth", "2", "file://" + self.repo, shallow, cwd=self.root)
        self.assertIn("shallow", self.base(shallow)[2])

    def test_with_nothing_before_this_commit_it_says_why(self):
        # A shallow clone of one commit (as CI makes them) and a history of
        # one commit: nothing to compare with, and the true reason.
        shallow = os.path.join(self.root, "shallow")
        self.git("clone", "-q", "--depth", "1", "file://" + self.repo, shallow, cwd=self.root)
        self.assertEqual(self.base(shallow), ("none 2", "", ""))
        self.assertEqual(self.doubt(shallow), "a shallow clone that holds this commit alone")
        single = os.path.join(self.root, "single")
        os.makedirs(single)
        self.git("init", "-q", "-b", "main", cwd=single)
        self.commit("only", cwd=single)
        self.assertEqual(self.doubt(single), "a history of this one commit")

    def doubt(self, cwd):
        script = '. "$1"; change_base ""; echo "$? $change_base_doubt"'
        run = subprocess.run(["bash", "-c", script, "base", CHANGE_BASE], cwd=cwd, env=ENV, capture_output=True,
                             text=True, check=True)
        status, _, doubt = run.stdout.strip().partition(" ")
        self.assertEqual(status, "2")
        return doubt


class AloneCompile(unittest.TestCase):
    """The check's machinery: a copy of this tree, with a file that lacks an
    include, configured with the check; files chosen and compiled alone
    through it. A check that compiles nothing would pass both."""

    def test_a_file_that_compiles_alone_passes_and_one_that_lacks_an_include_fails(self):
        need_tools(self, "cmake", "ninja")
        scratch = tempfile.mkdtemp(prefix="alone-compile-")
        self.addCleanup(shutil.rmtree, scratch)
        tree = os.path.join(scratch, "tree")
        files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=TOP,
                               capture_output=True, check=True).stdout.decode().split("\0")
        for name in files:
            if name and os.path.isfile(os.path.join(TOP, name)):
                os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
                shutil.copy2(os.path.join(TOP, name), os.path.join(tree, name))
        lacking = "Platform/Files/LacksAnInclude.cpp"
        with open(os.path.join(tree, lacking), "w", encoding="utf-8") as f:
            f.write("// Names std::string without including <string>.\nstd::string LacksAnInclude();\n")
        subprocess.run(["git", "init", "-q"], cwd=tree, env=ENV, check=True)
        build = os.path.join(scratch, "build")
        configure = subprocess.run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                                    "-DBREXOVANT_GUI=OFF", "-DBREXOVANT_TESTS=OFF", "-DBREXOVANT_BENCH=OFF",
                                    "-DBREXOVANT_CHECK_ALONE=ON"], capture_output=True, text=True)
        self.assertEqual(configure.returncode, 0, configure.stdout[-3000:] + configure.stderr[-3000:])

        def compile_alone(name):
            return subprocess.run([sys.executable, SCRIPT, "--compile", "--touched", name, build, "none"], cwd=tree,
                                  env=ENV, capture_output=True, text=True)

        name = "Platform/Files/PathUtil.cpp"
        run = compile_alone(name)
        self.assertEqual(run.returncode, 0, run.stdout[-3000:] + run.stderr[-3000:])
        self.assertIn("the change touches 1 source files; 1 of", run.stderr)
        self.assertIn(name, run.stdout)
        self.assertTrue(os.path.exists(os.path.join(build, "CMakeFiles/brexovant_core_alone.dir", name + ".o")),
                        run.stdout)
        run = compile_alone(lacking)
        self.assertNotEqual(run.returncode, 0, run.stdout[-3000:] + run.stderr[-3000:])
        self.assertIn(lacking, run.stdout)
        self.assertIn("string", run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
