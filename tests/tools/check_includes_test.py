#!/usr/bin/env python3
"""Tests of the include check (scripts/check-includes.py).

Each test builds a small tree in a temporary folder and runs the check on it:
a clean tree whose files include their own floor and the floors below passes,
and each tree that breaks one rule of the check fails with one line that
names the file, the include and the rule. The floors the map lists are the
check's. CTest runs this as IncludeCheckTest.
"""
import importlib.util
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "scripts", "check-includes.py")
MAP = os.path.join(HERE, "..", "..", "docs", "ARCHITECTURE.md")

# A tree that keeps every rule: each floor includes its own and those below.
CLEAN_TREE = {
    "Platform/Processes/ProcessService.h": "#pragma once\n#include <functional>\n",
    "Platform/Files/PathUtil.h": '#pragma once\n#include "Platform/Processes/ProcessService.h"\n#include <string>\n',
    "Platform/Files/PathUtil.cpp": '#include "Platform/Files/PathUtil.h"\n#include "BuildConfig.h"\n',
    "CoreCode/Foundation/Util.h": '#pragma once\n#include "Platform/Files/PathUtil.h"\n',
    "CoreCode/Settings/ProgramSettings.h": '#pragma once\n#include "CoreCode/Foundation/Util.h"\n',
    "CoreCode/RaceModel/RaceState.h": '#pragma once\n#include "Platform/Processes/ProcessService.h"\n',
    "CoreCode/Timing/PowerRelay.cpp": '#include "CoreCode/RaceModel/RaceState.h"\n',
    "CoreCode/Engine/Engine.h": '#pragma once\n#include "CoreCode/Settings/ProgramSettings.h"\n',
    "CoreCode/Engine/Engine.cpp": (
        '#include "CoreCode/Engine/Engine.h"\n'
        '#include "RaceManagers/RaceFormatFactory.h"\n'
        '#include "RaceManagers/RaceManagerBase.h"\n'
    ),
    "RaceManagers/RaceFormatFactory.h": '#pragma once\n#include "Platform/Processes/ProcessService.h"\n',
    "RaceManagers/RaceManagerBase.h": '#pragma once\n#include "CoreCode/RaceModel/RaceState.h"\n',
    "RaceManagers/MainWindowIds.h": "#pragma once\n",
    "RaceManagers/Formats/RaceManagerHeatRace.h": '#pragma once\n#include "RaceManagers/RaceManagerBase.h"\n',
    "RaceManagers/Formats/RaceManagerHeatRace.cpp": (
        '#include "RaceManagers/Formats/RaceManagerHeatRace.h"\n'
        '#include "CoreCode/Engine/Engine.h"\n'
        '#include "RaceManagers/MainWindowIds.h"\n'
    ),
    "Network/Phones/PhoneServer.h": '#pragma once\n#include "CoreCode/Engine/Engine.h"\n',
    "ServiceWiring/CoreWiring.cpp": (
        '#include "Network/Phones/PhoneServer.h"\n'
        '#include "RaceManagers/Formats/RaceManagerHeatRace.h"\n'
    ),
    "Dialogs/Logic/MainWindow/MainDlgTemplate.h": '#pragma once\n#include "RaceManagers/MainWindowIds.h"\n',
    "Dialogs/Logic/MainWindow/MainTick.cpp": (
        '#include "ServiceWiring/CoreWiring.h"\n'
        '#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"\n'
    ),
    "ServiceWiring/CoreWiring.h": "#pragma once\n",
    "Dialogs/MainWindow/BrexovantDlg.h": (
        "#pragma once\n"
        '#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"\n'
        '#include "Include/LargeField.h"\n'
        "#include <QDialog>\n"
    ),
    "Include/LargeField.h": '#pragma once\n#include "Dialogs/MainWindow/BrexovantDlg.h"\n#include <QWidget>\n',
    "tests/support/Fakes.h": '#pragma once\n#include "CoreCode/Engine/Engine.h"\n',
}

# One tree per rule: (name, file added to the clean tree, its text, the include
# line's target as printed, the rule's words the check prints).
BROKEN_TREES = [
    ("Platform and the foundation", "Platform/Serial.cpp", '#include "CoreCode/Foundation/Util.h"\n',
     "CoreCode/Foundation/Util.h", "the Linux layers floor never includes the foundation floor above it"),
    ("the foundation and the settings", "CoreCode/Foundation/UtilFormat.cpp",
     '#include "CoreCode/Settings/ProgramSettings.h"\n',
     "CoreCode/Settings/ProgramSettings.h", "the foundation floor never includes the settings floor above it"),
    ("a part and the engine", "CoreCode/Records/CheckPoint.cpp", '#include "CoreCode/Engine/Engine.h"\n',
     "CoreCode/Engine/Engine.h", "the parts floor never includes the race floor above it"),
    ("a part and a format", "CoreCode/RaceControl/TrackCall.cpp", '#include "RaceManagers/RaceManagerBase.h"\n',
     "RaceManagers/RaceManagerBase.h", "the parts floor never includes the race floor above it"),
    ("the engine and the link", "CoreCode/Engine/EngineStint.cpp", '#include "Network/Phones/PhoneServer.h"\n',
     "Network/Phones/PhoneServer.h", "the race floor never includes the services floor above it"),
    ("the link and the wiring", "Network/Link/LinkServer.cpp", '#include "ServiceWiring/CoreWiring.h"\n',
     "ServiceWiring/CoreWiring.h", "the services floor never includes the core wiring floor above it"),
    ("a format and a window's logic", "RaceManagers/Formats/RaceManagerSpeedway.cpp",
     '#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"\n', "Dialogs/Logic/MainWindow/MainDlgTemplate.h",
     "the race floor never includes the windows' logic floor above it"),
    ("a window's logic and a window", "Dialogs/Logic/Setup/SetupDlgLogic.cpp",
     '#include "Dialogs/MainWindow/BrexovantDlg.h"\n', "Dialogs/MainWindow/BrexovantDlg.h",
     "the windows' logic floor never includes the windows floor above it"),
    ("the publisher and the large field", "Transfer/Publish.cpp", '#include "Include/LargeField.h"\n',
     "Include/LargeField.h", "the services floor never includes the windows floor above it"),
    ("the core and Qt", "Dialogs/Logic/Results/ResultDlgLogic.cpp", "#include <QString>\n",
     "<QString>", "the core never includes Qt"),
    ("the engine and a format", "CoreCode/Engine/EngineLaps.cpp",
     '#include "RaceManagers/Formats/RaceManagerHeatRace.h"\n',
     "RaceManagers/Formats/RaceManagerHeatRace.h", "the engine never includes a race format"),
    ("product and tests", "Dialogs/Setup/SetupDlg.cpp", '#include "tests/support/Fakes.h"\n',
     "tests/support/Fakes.h", "product code never includes tests, benchmarks or tools"),
    ("a missing header path", "CoreCode/Lanes/Lanes.cpp", '#include "CoreCode/Lanes/NoSuchHeader.h"\n',
     "CoreCode/Lanes/NoSuchHeader.h", "no such file (headers are named from the top of the tree)"),
]


def load_check():
    spec = importlib.util.spec_from_file_location("check_includes", CHECK)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def run_check(tree, exceptions=None):
    """Writes the tree into a temporary folder and runs the check on it (with
    its exception list replaced when one is given)."""
    with tempfile.TemporaryDirectory(prefix="check-includes-") as root:
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        check = CHECK
        if exceptions is not None:
            with open(CHECK, encoding="utf-8") as f:
                script = f.read()
            script, count = re.subn(r"^EXCEPTIONS = \{.*?^\}$|^EXCEPTIONS = set\(\)$",
                                    "EXCEPTIONS = " + repr(set(exceptions)), script, flags=re.M | re.S)
            assert count == 1, "the check's exception list was not found"
            check = os.path.join(root, "check.py")
            with open(check, "w", encoding="utf-8") as f:
                f.write(script)
        done = subprocess.run([sys.executable, check, root], capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout.splitlines()


class CleanTree(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        code, lines = run_check(CLEAN_TREE, exceptions=[])
        self.assertEqual(code, 0, lines)
        self.assertEqual(lines, ["Every include line keeps the rules."])


class BrokenTrees(unittest.TestCase):
    def test_each_rule_broken_fails_with_its_line(self):
        for name, path, text, target, rule in BROKEN_TREES:
            with self.subTest(rule=name):
                tree = dict(CLEAN_TREE)
                tree[path] = text
                code, lines = run_check(tree, exceptions=[])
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
        rules = [re.sub(r"\{[^}]*\}", "", rule) for rule in re.findall(r'return f?"([^"]+)"', script)]
        rules += re.findall(r'f"\{source\}: [^"]*?\}>?: ([^"{]+)"', script)
        self.assertGreaterEqual(len(rules), 5, rules)
        for rule in rules:
            with self.subTest(rule=rule):
                words = [part for part in rule.split("  ") if part.strip()]
                self.assertTrue(any(all(w.strip() in tree[4] for w in words) for tree in BROKEN_TREES), rule)

    def test_a_circle_of_more_than_five_units_fails(self):
        # Six headers of one floor in a ring; a .cpp belongs to the header
        # whose name it extends (Lap2Pass.cpp is Lap2's), so its include
        # closes the ring. Five in a ring pass.
        def ring(count):
            tree = dict(CLEAN_TREE)
            for n in range(1, count + 1):
                tree[f"CoreCode/Lanes/Lap{n}.h"] = "#pragma once\n"
            for n in range(1, count + 1):
                target = f"CoreCode/Lanes/Lap{n % count + 1}.h"
                tree[f"CoreCode/Lanes/Lap{n}Pass.cpp"] = f'#include "CoreCode/Lanes/Lap{n}.h"\n#include "{target}"\n'
            return tree

        code, lines = run_check(ring(5), exceptions=[])
        self.assertEqual(code, 0, lines)
        code, lines = run_check(ring(6), exceptions=[])
        self.assertEqual(code, 1, lines)
        self.assertEqual(len(lines), 2, lines)
        self.assertTrue(lines[0].startswith("CoreCode/Lanes/Lap1, CoreCode/Lanes/Lap2,"), lines[0])
        self.assertIn("a circle of 6 units includes itself (at most 5)", lines[0])

    def test_a_folder_on_no_floor_fails(self):
        code, lines = run_check({**CLEAN_TREE, "CoreCode/Gadgets/Gadget.h": "#pragma once\n"}, exceptions=[])
        self.assertEqual(code, 1, lines)
        self.assertIn("CoreCode/Gadgets/: the folder stands on no floor", lines[0])


class Exceptions(unittest.TestCase):
    UPWARD = ("CoreCode/Records/CheckPoint.cpp", '#include "CoreCode/Engine/Engine.h"\n')

    def test_a_listed_upward_line_passes_and_is_counted(self):
        path, text = self.UPWARD
        code, lines = run_check({**CLEAN_TREE, path: text}, exceptions=[f"{path} -> CoreCode/Engine/Engine.h"])
        self.assertEqual(code, 0, lines)
        self.assertEqual(lines[-1], "(1 upward include lines still listed as exceptions)")

    def test_an_exception_no_longer_needed_fails(self):
        # The list may only shrink: an exception whose line is gone must go.
        code, lines = run_check(CLEAN_TREE, exceptions=["CoreCode/Records/CheckPoint.cpp -> CoreCode/Engine/Engine.h"])
        self.assertEqual(code, 1, lines)
        self.assertIn("an exception no longer needed", lines[0])

    def test_the_program_has_no_exceptions_left(self):
        self.assertEqual(load_check().EXCEPTIONS, set())


class TheMap(unittest.TestCase):
    def test_the_map_lists_the_check_s_floors(self):
        # docs/ARCHITECTURE.md, "Floors": one table row per floor, bottom
        # first, "| N | name | `folder/`, `folder/` | ..." .
        with open(MAP, encoding="utf-8") as f:
            text = f.read()
        section = text.split("\n## Floors\n", 1)[1].split("\n## ", 1)[0]
        rows = re.findall(r"^\| (\d+) \| ([^|]+) \| ([^|]+) \|", section, re.M)
        floors = [(name.strip(), re.findall(r"`([^`]+/)`", folders)) for _, name, folders in rows]
        self.assertEqual(floors, load_check().LAYERS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
