#!/usr/bin/env python3
"""Tests of the format check (scripts/check-format.sh).

Each test builds a throwaway git repository with the tree's .clang-format and
a file whose old lines are badly formatted, makes a change and runs the check
on it: a badly formatted line the change touches fails it, badly formatted
lines it leaves alone do not. CTest runs this as FormatCheckTest.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
CHECK = os.path.join(TOP, "scripts", "check-format.sh")
STYLE = os.path.join(TOP, ".clang-format")

# Badly formatted from the start: the lines no change below touches.
OLD_TEXT = (
    "#include \"Engine.h\"\n"
    "\n"
    "int   Old( int n ){return n*2;}\n"
    "\n"
    "int Good(int n)\n"
    "{\n"
    "    const int nNext = n + 1;\n"
    "    return nNext;\n"
    "}\n"
    "\n"
    "int  AlsoOld (int n) { if(n) return 1; return 0; }\n"
)
GOOD_LINE = "    return nTwice + 2;\n"
BAD_LINE = "    return nTwice+2 ;\n"

# A clean environment for git and the check: no user configuration, no base
# asked for from outside.
ENV = {k: v for k, v in os.environ.items() if not k.startswith(("GIT_", "BREXOVANT_FORMAT"))}
ENV.update(GIT_CONFIG_GLOBAL=os.devnull, GIT_CONFIG_NOSYSTEM="1", GIT_AUTHOR_NAME="Tester",
           GIT_AUTHOR_EMAIL="tester@example.invalid", GIT_COMMITTER_NAME="Tester",
           GIT_COMMITTER_EMAIL="tester@example.invalid")


def tools_missing():
    return [tool for tool in ("git", "clang-format", "bash") if shutil.which(tool) is None]


@unittest.skipIf(tools_missing(), f"not installed: {' '.join(tools_missing())}")
class FormatCheck(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-format-")
        self.addCleanup(shutil.rmtree, self.root)

    # ---- helpers
    def git(self, *args):
        return subprocess.run(["git", *args], cwd=self.root, env=ENV, check=True, capture_output=True,
                              text=True).stdout.strip()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def commit(self, message):
        self.git("add", "-A")
        self.git("commit", "-q", "-m", message)
        return self.git("rev-parse", "HEAD")

    def start_repository(self):
        """A repository whose first commit holds the style and the badly formatted file."""
        self.git("init", "-q", "-b", "main")
        shutil.copy(STYLE, os.path.join(self.root, ".clang-format"))
        self.write("Core/Engine.cpp", OLD_TEXT)
        return self.commit("Start")

    def with_good_function(self, line):
        """The file with a function added whose body is the given line."""
        return OLD_TEXT + "\nint Added(int n)\n{\n    const int nTwice = 2 * n;\n" + line + "}\n"

    def run_check(self, **env):
        done = subprocess.run(["bash", CHECK, self.root], env={**ENV, **env}, capture_output=True, text=True,
                              timeout=120)
        return done.returncode, done.stdout + done.stderr

    def assertPasses(self, **env):
        code, out = self.run_check(**env)
        self.assertEqual(code, 0, out)
        return out

    def assertFails(self, **env):
        code, out = self.run_check(**env)
        self.assertEqual(code, 1, out)
        return out

    # ---- the change: the previous commit's
    def test_a_badly_formatted_line_the_commit_touches_fails(self):
        self.start_repository()
        self.write("Core/Engine.cpp", self.with_good_function(BAD_LINE))
        self.commit("Engine: a function added")
        out = self.assertFails()
        self.assertIn("the previous commit", out)
        # The diff clang-format wants, for the touched line only.
        self.assertIn("-" + BAD_LINE, out)
        self.assertIn("+" + GOOD_LINE, out)
        self.assertNotIn("Old(", out)
        self.assertNotIn("AlsoOld", out)

    def test_badly_formatted_lines_the_commit_leaves_alone_pass(self):
        self.start_repository()
        self.write("Core/Engine.cpp", self.with_good_function(GOOD_LINE))
        self.commit("Engine: a function added")
        out = self.assertPasses()
        self.assertIn("the changed lines follow .clang-format", out)

    def test_a_line_changed_beside_badly_formatted_ones_passes(self):
        self.start_repository()
        self.write("Core/Engine.cpp", OLD_TEXT.replace("n + 1;", "n + 3;"))
        self.commit("Engine: three")
        self.assertPasses()

    def test_a_moved_file_counts_only_the_lines_it_changed(self):
        self.start_repository()
        os.makedirs(os.path.join(self.root, "Core", "Race"))
        self.git("mv", "Core/Engine.cpp", "Core/Race/Engine.cpp")
        self.write("Core/Race/Engine.cpp", OLD_TEXT.replace("n + 1;", "n + 3;"))
        self.commit("Layout: the engine in Core/Race")
        self.assertPasses()

    # ---- uncommitted work and new files
    def test_uncommitted_work_counts(self):
        self.start_repository()
        self.write("Core/Other.cpp", "int Other() { return 0; }\n")
        self.commit("Other")
        self.write("Core/Engine.cpp", self.with_good_function(BAD_LINE))
        self.assertFails()
        self.write("Core/Engine.cpp", self.with_good_function(GOOD_LINE))
        self.assertPasses()

    def test_an_untracked_file_counts_whole(self):
        self.start_repository()
        self.write("Core/Other.cpp", "int Other() { return 0; }\n")
        self.commit("Other")
        self.write("Core/New.h", "#pragma once\nint  New( );\n")
        out = self.assertFails()
        self.assertIn("+int New();", out)

    # ---- the base
    def test_the_base_asked_for_widens_the_change(self):
        first = self.start_repository()
        self.write("Core/Engine.cpp", self.with_good_function(BAD_LINE))
        self.commit("Engine: a function added")
        self.write("Core/Other.cpp", "int Other() { return 0; }\n")
        self.commit("Other")
        # The previous commit alone is well formatted ...
        self.assertPasses()
        # ... the work since the first is not.
        out = self.assertFails(BREXOVANT_FORMAT_BASE=first[:10])
        self.assertIn("BREXOVANT_FORMAT_BASE=" + first[:10], out)
        # HEAD: the uncommitted work alone, which is none.
        self.assertPasses(BREXOVANT_FORMAT_BASE="HEAD")

    def test_a_base_that_is_no_commit_is_an_error(self):
        self.start_repository()
        code, out = self.run_check(BREXOVANT_FORMAT_BASE="no-such-branch")
        self.assertEqual(code, 2, out)
        self.assertIn("no-such-branch", out)

    def test_the_upstream_branch_gives_where_the_work_left_it(self):
        self.start_repository()
        self.git("checkout", "-q", "-b", "work")
        self.git("branch", "-q", "--set-upstream-to=main")
        self.write("Core/Engine.cpp", self.with_good_function(BAD_LINE))
        self.commit("Engine: a function added")
        self.write("Core/Other.cpp", "int Other() { return 0; }\n")
        self.commit("Other")
        # The badly formatted line is two commits back, but on the branch.
        out = self.assertFails()
        self.assertIn("the merge-base with main", out)

    # ---- no history
    def test_a_tree_without_git_is_skipped(self):
        shutil.copy(STYLE, os.path.join(self.root, ".clang-format"))
        self.write("Core/Engine.cpp", OLD_TEXT)
        out = self.assertPasses()
        self.assertIn("skipped", out)

    def test_a_single_commit_is_skipped(self):
        self.start_repository()
        out = self.assertPasses()
        self.assertIn("skipped", out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
