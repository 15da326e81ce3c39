#!/usr/bin/env python3
"""Prints the objects of a build's check that compiles each file alone
(BREXOVANT_CHECK_ALONE, target brexovant_alone) that a change can fail.

Whether a file compiles alone depends on its own include lines and on those
of the project's headers it includes, at any depth. So only a file the
change touched, or one that includes a header the change touched, can have
stopped compiling alone; the check of a header without a .cpp of its own
likewise. The test command compiles those alone (scripts/test.sh).

    alone-files.py BUILD BASE

BUILD is a configured build folder with BREXOVANT_CHECK_ALONE=ON (its
compile_commands.json names the objects); BASE is the commit the change is
measured from, or "all" for every object of the check. The object paths are
printed one per line, relative to BUILD; a line on standard error says how
many files the change touched and how many objects that makes.
"""
import json
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
CXX = ('.h', '.hpp', '.cpp', '.cc', '.inc')
# A header the build writes from a template: a change to the template is a
# change to the header.
GENERATED = {'BuildConfig.h': 'cmake/BuildConfig.h.in'}


def git(root, *args):
    return subprocess.run(['git', '-C', root, *args], check=True, capture_output=True).stdout


def objects(build, root):
    """(object, source or checked header, relative to the source tree) of the check."""
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        commands = json.load(f)
    checks_dir = os.path.join(os.path.realpath(build), 'headers-alone') + os.sep
    found = []
    for entry in commands:
        command = entry['command']
        if '_alone.dir/' not in command:
            continue
        obj = re.search(r' -o (\S+)', command).group(1)
        source = os.path.realpath(os.path.join(entry['directory'], entry['file']))
        if source.startswith(checks_dir):
            source = source[len(checks_dir):-len('.cpp')]
        else:
            source = os.path.relpath(source, root)
        found.append((obj, source))
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, base = sys.argv[1], sys.argv[2]
    root = os.path.realpath(git('.', 'rev-parse', '--show-toplevel').decode().strip())
    found = objects(build, root)
    if base == 'all':
        for obj, _ in found:
            print(obj)
        print('files alone: every file, %d objects' % len(found), file=sys.stderr)
        return
    changed = set(git(root, 'diff', '--name-only', '-z', base).decode().split('\0'))
    changed |= set(git(root, 'ls-files', '-z', '--others', '--exclude-standard').decode().split('\0'))
    changed = {name for name in changed if name}

    # Who includes whom, among the project's files (named from the top of the
    # tree, or beside the file that includes them).
    files = [name for name in git(root, 'ls-files', '-z', '--cached', '--others', '--exclude-standard')
             .decode().split('\0') if name.endswith(CXX)]
    included_by = {}
    for name in files:
        path = os.path.join(root, name)
        if not os.path.isfile(path):
            continue
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            beside = os.path.normpath(os.path.join(os.path.dirname(name), included))
            if included in GENERATED:
                target = GENERATED[included]
            elif os.path.exists(os.path.join(root, included)) or included in changed:
                target = os.path.normpath(included)
            else:
                target = beside
            included_by.setdefault(target, set()).add(name)

    affected = set(changed)
    todo = list(changed)
    while todo:
        for name in included_by.get(todo.pop(), ()):
            if name not in affected:
                affected.add(name)
                todo.append(name)

    chosen = [obj for obj, source in found if source in affected]
    for obj in chosen:
        print(obj)
    touched = len([name for name in changed if name.endswith(CXX) or name in GENERATED.values()])
    print('files alone: the change touches %d source files; %d of %d objects' % (touched, len(chosen), len(found)),
          file=sys.stderr)


if __name__ == '__main__':
    main()
