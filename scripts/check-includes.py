#!/usr/bin/env python3
"""Checks the include rules of docs/ARCHITECTURE.md ("Floors").

The program's folders stand on floors, listed below bottom first. A file
includes headers of its own floor and of the floors below it, never of a
floor above. Besides: the engine never includes a race format, nothing below
the windows includes Qt, product code never includes tests, benchmarks or
tools, an include line names a header that exists, from the top of the tree,
and no circle of the include graph holds more than MAX_CIRCLE units (a unit:
a header with the .cpp files whose names extend its name, in its folder).

Run from anywhere: check-includes.py [SOURCE_FOLDER]. Prints every include
line that breaks a rule and exits 1 when there is one; CTest runs it as
IncludeRules, and its own tests (tests/tools/check_includes_test.py, the CTest
case IncludeCheckTest) run it on small trees that break each rule.
"""
import os
import re
import sys

# The floors, bottom first: (name, folders). A folder belongs to the floor of
# the longest folder name it starts with (Dialogs/Logic/ before Dialogs/).
# The map (docs/ARCHITECTURE.md, "Floors") lists the same, and the check's
# tests hold the two the same.
LAYERS = [
    ("Linux layers", ["Platform/"]),
    ("foundation", ["CoreCode/Foundation/"]),
    ("settings", ["CoreCode/Settings/"]),
    ("dictionary and desktop", ["CoreCode/Dictionary/", "CoreCode/Desktop/"]),
    ("race model", ["CoreCode/RaceModel/", "CoreCode/LinkMessages/"]),
    ("parts", ["CoreCode/Lanes/", "CoreCode/Timing/", "CoreCode/Singletons/", "CoreCode/Records/",
               "CoreCode/RaceControl/", "CoreCode/Announcer/"]),
    ("race", ["CoreCode/Engine/", "RaceManagers/"]),
    ("services", ["Network/", "Transfer/"]),
    ("core wiring", ["ServiceWiring/"]),
    ("windows' logic", ["Dialogs/Logic/"]),
    ("windows", ["Dialogs/", "Include/"]),
]
# The floors that may include Qt (the core below them builds without it).
QT_FLOORS = {"windows"}
# The engine makes its formats through the race-format factory
# (RaceManagers/RaceFormatFactory.h) and never names one.
ENGINE = "CoreCode/Engine/"
FORMATS = "RaceManagers/Formats/"

# Include lines that point up and are still to be mended ("source ->
# target"). The list only ever shrinks: a line that no longer points up (or
# is gone) must leave it, and no line may join it. It is empty, and the
# check's tests hold it so.
EXCEPTIONS = set()

# The most units a circle of includes may hold (units that need each other
# at once stand together; a larger circle is a tangle to untie).
MAX_CIRCLE = 5

PRODUCT = sorted({folder.split("/")[0] for _, folders in LAYERS for folder in folders})
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
ANGLED = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)


def floor_of(path):
    """(index, name) of the floor a product path stands on, or None."""
    best = None
    for index, (name, folders) in enumerate(LAYERS):
        for folder in folders:
            if path.startswith(folder) and (best is None or len(folder) > len(best[2])):
                best = (index, name, folder)
    return (best[0], best[1]) if best else None


def broken_rule(source, target):
    """The rule the include of target in source breaks, or None."""
    if target.startswith(("tests/", "bench/", "tools/")):
        return "product code never includes tests, benchmarks or tools"
    if "/" not in target:
        return None  # generated (BuildConfig.h) or the file's own folder
    source_floor, target_floor = floor_of(source), floor_of(target)
    if source_floor is None or target_floor is None:
        return None  # a folder on no floor is told once by main()
    if target_floor[0] > source_floor[0]:
        return f"the {source_floor[1]} floor never includes the {target_floor[1]} floor above it"
    if source.startswith(ENGINE) and target.startswith(FORMATS):
        return "the engine never includes a race format"
    return None


def product_files(root):
    for top in PRODUCT:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp", ".inc")):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def unit_of(path, headers):
    """The unit a file belongs to: a header is its own; a .cpp belongs to the
    header of its folder whose name it extends the most (EngineLaps.cpp to
    Engine.h), else stands alone."""
    if path.endswith(".h"):
        return path[:-2]
    folder, name = os.path.split(path)
    stem = os.path.splitext(name)[0]
    best = ""
    for header in headers.get(folder, ()):
        if stem.startswith(header) and len(header) > len(best):
            best = header
    return os.path.join(folder, best) if best else os.path.splitext(path)[0]


def circles(edges):
    """The strongly connected parts of the graph with two or more units."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(start):
        # Tarjan's algorithm, iterative (the graph may be deep).
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    unit = stack.pop()
                    on_stack.discard(unit)
                    part.append(unit)
                    if unit == node:
                        break
                if len(part) > 1:
                    found.append(sorted(part))

    for unit in sorted(edges):
        if unit not in index:
            visit(unit)
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    used_exceptions = set()
    unplaced = set()
    files = sorted(product_files(root))
    headers = {}
    for path in files:
        if path.endswith(".h"):
            headers.setdefault(os.path.dirname(path), []).append(os.path.basename(path)[:-2])
    edges = {}
    for source in files:
        if floor_of(source) is None:
            unplaced.add(os.path.dirname(source) + "/")
            continue
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for target in QUOTED.findall(text):
            if "/" in target and not os.path.exists(os.path.join(root, target)):
                problems.append(f"{source}: {target}: no such file (headers are named from the top of the tree)")
                continue
            if "/" in target:
                edges.setdefault(unit_of(source, headers), set()).add(unit_of(target, headers))
            rule = broken_rule(source, target)
            if rule and f"{source} -> {target}" in EXCEPTIONS:
                used_exceptions.add(f"{source} -> {target}")
            elif rule:
                problems.append(f"{source}: {target}: {rule}")
        if floor_of(source)[1] not in QT_FLOORS:
            for target in ANGLED.findall(text):
                if re.match(r"Q[A-Za-z]|Qt", target):
                    problems.append(f"{source}: <{target}>: the core never includes Qt")
    for units in circles(edges):
        if len(units) > MAX_CIRCLE:
            problems.append(f"{', '.join(units)}: a circle of {len(units)} units includes itself "
                            f"(at most {MAX_CIRCLE}): untie it")
    for folder in sorted(unplaced):
        problems.append(f"{folder}: the folder stands on no floor (add it to LAYERS and to the map)")
    for line in sorted(EXCEPTIONS - used_exceptions):
        problems.append(f"{line}: an exception no longer needed (take it out of EXCEPTIONS)")
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include lines break the rules")
    else:
        print("Every include line keeps the rules.")
    if used_exceptions:
        print(f"({len(used_exceptions)} upward include lines still listed as exceptions)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
