#!/usr/bin/env python3
"""Checks the include rules of docs/ARCHITECTURE.md ("What may include what").

Run from anywhere: check-includes.py [SOURCE_FOLDER]. Prints every include
line that breaks a rule and exits 1 when there is one; CTest runs it as
IncludeRules, and its own tests (tests/tools/check_includes_test.py, the CTest
case IncludeCheckTest) run it on small trees that break each rule.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
PRODUCT = ["CoreCode", "RaceManagers", "Network", "Transfer", "Platform", "Dialogs", "Include"]
CORE = ("CoreCode/", "RaceManagers/", "Network/", "Transfer/", "Platform/", "Dialogs/Logic/")
# The foundation: the trace ring, texts and formats, the settings store, the
# dictionary, and the desktop around the program (other programs, the file
# dialogs' folders). It builds on Platform/ and nothing else of the program.
FOUNDATION = ("CoreCode/Foundation/", "CoreCode/Settings/", "CoreCode/Dictionary/", "CoreCode/Desktop/")

# The one header of the foundation our Linux layers may use: the template of
# the process-wide services (it includes nothing of the program).
PLATFORM_MAY_USE = {"Platform/ProcessService.h"}
# The engine makes its formats through the race-format factory
# (RaceManagers/RaceFormatFactory.h) and never names one.
ENGINE = "CoreCode/Engine/"
FORMATS = "RaceManagers/Formats/"

QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
ANGLED = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)


def broken_rule(source, target):
    """The rule the include of target in source breaks, or None."""
    if target.startswith(("tests/", "bench/", "tools/")):
        return "product code never includes tests, benchmarks or tools"
    if "/" not in target:
        return None  # generated (BuildConfig.h) or the file's own folder
    if source.startswith("Platform/"):
        if not target.startswith("Platform/") and target not in PLATFORM_MAY_USE:
            return "Platform/ includes only Platform/"
        return None
    if source.startswith(FOUNDATION):
        if not target.startswith(FOUNDATION + ("Platform/",)):
            return "the foundation includes only the foundation and Platform/"
        return None
    if source.startswith(CORE):
        if not target.startswith(CORE):
            return "the core never includes a window (Dialogs/ outside Dialogs/Logic/, Include/)"
        if target.startswith("Dialogs/Logic/") and not source.startswith("Dialogs/Logic/"):
            return "the engine, services, formats, link and publishing never include a window's logic"
        if source.startswith(ENGINE) and target.startswith(FORMATS):
            return "the engine never includes a race format"
    return None


def main():
    problems = []
    for top in PRODUCT:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.join(folder, name)
                source = os.path.relpath(path, ROOT)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for target in QUOTED.findall(text):
                    if "/" in target and not os.path.exists(os.path.join(ROOT, target)):
                        problems.append(f"{source}: {target}: no such file (headers are named from the top of the tree)")
                        continue
                    rule = broken_rule(source, target)
                    if rule:
                        problems.append(f"{source}: {target}: {rule}")
                if source.startswith(CORE):
                    for target in ANGLED.findall(text):
                        if re.match(r"Q[A-Za-z]|Qt", target):
                            problems.append(f"{source}: <{target}>: the core never includes Qt")
    for line in problems:
        print(line)
    print(f"{len(problems)} include lines break the rules" if problems else "Every include line keeps the rules.")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
