#!/usr/bin/env python3
"""Tests of the include check (scripts/check-includes.py).

Each test builds a small tree in a temporary folder and runs the check on it:
a clean tree that uses what each layer may include passes, and each tree that
breaks one rule of the check fails with one line that names the file, the
include and the rule. CTest runs this as IncludeCheckTest.
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes.py")

# A tree that keeps every rule: each layer includes what it may.
CLEAN_TREE = {
    "Platform/ProcessService.h": "#pragma once\n#include <functional>\n",
    "CoreCode/Foundation/Util.h": '#pragma once\n#include "Platform/PathUtil.h"\n',
    "CoreCode/Settings/ProgramSettings.h": '#pragma once\n#include "CoreCode/Foundation/Util.h"\n',
    "Platform/PathUtil.h": '#pragma once\n#include "Platform/ProcessService.h"\n#include <string>\n',
    "Platform/PathUtil.cpp": '#include "Platform/PathUtil.h"\n#include "BuildConfig.h"\n',
    "CoreCode/Engine/Engine.h": '#pragma once\n#include "CoreCode/Settings/ProgramSettings.h"\n',
    "CoreCode/Engine/Engine.cpp": (
        '#include "CoreCode/Engine/Engine.h"\n'
        '#include "RaceManagers/RaceFormatFactory.h"\n'
        '#include "RaceManagers/RaceManagerBase.h"\n'
    ),
    "RaceManagers/RaceFormatFactory.h": '#pragma once\n#include "Platform/ProcessService.h"\n',
    "RaceManagers/RaceFormatFactoryDefault.cpp": (
        '#include "RaceManagers/RaceFormatFactory.h"\n'
        '#include "RaceManagers/Formats/RaceManagerHeatRace.h"\n'
    ),
    "RaceManagers/RaceManagerBase.h": '#pragma once\n#include "CoreCode/Engine/Engine.h"\n',
    "RaceManagers/MainWindowIds.h": "#pragma once\n",
    "RaceManagers/Formats/RaceManagerHeatRace.h": '#pragma once\n#include "RaceManagers/RaceManagerBase.h"\n',
    "RaceManagers/Formats/RaceManagerHeatRace.cpp": (
        '#include "RaceManagers/Formats/RaceManagerHeatRace.h"\n'
        '#include "CoreCode/Engine/Engine.h"\n'
        '#include "RaceManagers/MainWindowIds.h"\n'
    ),
    "Dialogs/Logic/MainWindow/MainDlgTemplate.h": '#pragma once\n#include "RaceManagers/MainWindowIds.h"\n',
    "Dialogs/Logic/MainWindow/MainTick.cpp": (
        '#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"\n'
        '#include "RaceManagers/Formats/RaceManagerHeatRace.h"\n'
    ),
    "Dialogs/MainWindow/BrexovantDlg.h": (
        "#pragma once\n"
        '#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"\n'
        '#include "Include/LargeField.h"\n'
        "#include <QDialog>\n"
    ),
    "Include/LargeField.h": "#pragma once\n#include <QWidget>\n",
    "tests/support/Fakes.h": '#pragma once\n#include "CoreCode/Engine/Engine.h"\n',
}

# One tree per rule: (name, file added to the clean tree, its text, the include
# line's target as printed, the rule's words the check prints).
BROKEN_TREES = [
    ("Platform", "Platform/Serial.cpp", '#include "CoreCode/Foundation/Util.h"\n',
     "CoreCode/Foundation/Util.h", "Platform/ includes only Platform/"),
    ("foundation", "CoreCode/Settings/Defaults.cpp", '#include "CoreCode/Engine/Engine.h"\n',
     "CoreCode/Engine/Engine.h", "the foundation includes only the foundation and Platform/"),
    ("core and a window", "Transfer/Publish.cpp", '#include "Dialogs/MainWindow/BrexovantDlg.h"\n',
     "Dialogs/MainWindow/BrexovantDlg.h", "the core never includes a window"),
    ("core and the large field", "Network/LinkServer.cpp", '#include "Include/LargeField.h"\n',
     "Include/LargeField.h", "the core never includes a window"),
    ("core and Qt", "Dialogs/Logic/Results/ResultDlgLogic.cpp", "#include <QString>\n",
     "<QString>", "the core never includes Qt"),
    ("a format and a window's logic", "RaceManagers/Formats/RaceManagerSpeedway.cpp",
     '#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"\n',
     "Dialogs/Logic/MainWindow/MainDlgTemplate.h",
     "the engine, services, formats, link and publishing never include a window's logic"),
    ("the engine and a window's logic", "CoreCode/Engine/EngineLaps.cpp",
     '#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"\n',
     "Dialogs/Logic/MainWindow/MainDlgTemplate.h",
     "the engine, services, formats, link and publishing never include a window's logic"),
    ("the engine and a format", "CoreCode/Engine/EngineStint.cpp",
     '#include "RaceManagers/Formats/RaceManagerHeatRace.h"\n',
     "RaceManagers/Formats/RaceManagerHeatRace.h", "the engine never includes a race format"),
    ("product and tests", "Dialogs/Setup/SetupDlg.cpp", '#include "tests/support/Fakes.h"\n',
     "tests/support/Fakes.h", "product code never includes tests, benchmarks or tools"),
    ("a missing header path", "CoreCode/Lanes/Lanes.cpp", '#include "CoreCode/Lanes/NoSuchHeader.h"\n',
     "CoreCode/Lanes/NoSuchHeader.h", "no such file (headers are named from the top of the tree)"),
]


def run_check(tree):
    """Writes the tree into a temporary folder and runs the check on it."""
    with tempfile.TemporaryDirectory(prefix="check-includes-") as root:
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout.splitlines()


class CleanTree(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        code, lines = run_check(CLEAN_TREE)
        self.assertEqual(code, 0, lines)
        self.assertEqual(lines, ["Every include line keeps the rules."])


class BrokenTrees(unittest.TestCase):
    def test_each_rule_broken_fails_with_its_line(self):
        for name, path, text, target, rule in BROKEN_TREES:
            with self.subTest(rule=name):
                tree = dict(CLEAN_TREE)
                tree[path] = text
                code, lines = run_check(tree)
                self.assertEqual(code, 1, lines)
                self.assertEqual(lines[-1], "1 include lines break the rules", lines)
                self.assertEqual(len(lines), 2, lines)
                self.assertTrue(lines[0].startswith(f"{path}: {target}: "), lines[0])
                self.assertIn(rule, lines[0])

    def test_every_rule_of_the_check_has_its_broken_tree(self):
        # The rules the check can print: what broken_rule returns and the
        # lines main() writes itself.
        with open(CHECK, encoding="utf-8") as f:
            script = f.read()
        rules = re.findall(r'return "([^"]+)"', script) + re.findall(r'f"\{source\}: [^"]*?\}>?: ([^"{]+)"', script)
        self.assertGreaterEqual(len(rules), 8, rules)
        for rule in rules:
            with self.subTest(rule=rule):
                self.assertTrue(any(rule in tree[4] or tree[4] in rule for tree in BROKEN_TREES), rule)


if __name__ == "__main__":
    unittest.main(verbosity=2)
