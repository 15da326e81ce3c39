#!/usr/bin/env python3
"""Prints the objects of a build's check that compiles each file alone
(BREXOVANT_CHECK_ALONE, target brexovant_alone) that a change can fail, or
compiles them.

Whether a file compiles alone depends on its own include lines and on those
of the project's headers it includes, at any depth. So only a file the
change touched, or one that includes a header the change touched, can have
stopped compiling alone; the check of a header without a .cpp of its own
likewise. A file moved counts at its old path too. A change to the build's
own files (a CMakeLists.txt, cmake/, this script or scripts/change-base.sh)
can change how every file is compiled: it chooses every file. The test
command compiles the files chosen (scripts/test.sh).

    alone-files.py [--compile] [--touched FILE]... BUILD BASE

BUILD is a configured build folder with BREXOVANT_CHECK_ALONE=ON (its
compile_commands.json names the objects); BASE is the commit the change is
measured from, "all" for every object of the check, or "none" for no change
but the files --touched names (the check's own test compiles one so). The object paths are
printed one per line, relative to BUILD; with --compile they are compiled
there (ninja) instead, and the exit code is the compile's. --touched counts
FILE (from the top of the tree) as touched by the change as well. A line on
standard error says how many files the change touched and how many objects
that makes, or why every file.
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


# The build's own files: a change to them can change how any file compiles.
BUILD_FILES = ('cmake/', 'scripts/alone-files.py', 'scripts/change-base.sh')


def is_build_file(name):
    if name in GENERATED.values():
        return False  # a header's template: its change is the header's
    return os.path.basename(name) == 'CMakeLists.txt' or name.startswith(BUILD_FILES)


def choose(build, base, touched):
    """(objects, what the choice was) for the change since base."""
    root = os.path.realpath(git('.', 'rev-parse', '--show-toplevel').decode().strip())
    found = objects(build, root)
    if base == 'all':
        return [obj for obj, _ in found], 'every file, %d objects' % len(found)
    changed = set(touched)
    if base != 'none':
        # Without rename detection a moved file is named at its old path and its new.
        changed |= set(git(root, 'diff', '--name-only', '--no-renames', '-z', base).decode().split('\0'))
        changed |= set(git(root, 'ls-files', '-z', '--others', '--exclude-standard').decode().split('\0'))
    changed = {name for name in changed if name}
    build_files = sorted(name for name in changed if is_build_file(name))
    if build_files:
        return [obj for obj, _ in found], 'every file, %d objects: the change touches the build\'s own files (%s)' % (
            len(found), ', '.join(build_files))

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
    count = len([name for name in changed if name.endswith(CXX) or name in GENERATED.values()])
    return chosen, 'the change touches %d source files; %d of %d objects' % (count, len(chosen), len(found))


def main():
    args = sys.argv[1:]
    compile_them = False
    touched = []
    while args and args[0].startswith('--'):
        option = args.pop(0)
        if option == '--compile':
            compile_them = True
        elif option == '--touched' and args:
            touched.append(os.path.normpath(args.pop(0)))
        else:
            sys.exit(__doc__)
    if len(args) != 2:
        sys.exit(__doc__)
    build, base = args
    chosen, what = choose(build, base, touched)
    print('files alone: ' + what, file=sys.stderr)
    if not compile_them:
        for obj in chosen:
            print(obj)
        return
    if chosen:
        sys.stderr.flush()
        sys.exit(subprocess.run(['ninja', '-C', build, *chosen]).returncode)


if __name__ == '__main__':
    main()
