#!/usr/bin/env python3
"""Prints the objects of a build's check that compiles each file alone
(BREXOVANT_CHECK_ALONE, target brexovant_alone) that a change can fail, or
compiles them.

Whether a file compiles alone depends on its own include lines, on those of
the project's headers it includes, at any depth, and on its compile command.
So only these can have stopped compiling alone: a file the change touched,
or one that includes a header the change touched (the check of a header
without a .cpp of its own likewise; a file moved counts at its old path
too); where the change touched a build file the check's build reads (a
CMakeLists.txt, a file of cmake/ ..., as the build lists them), a file whose
compile command differs from the command the same build gives it at the
base, and the includers of a header the build writes that differs there.
For that the build is configured at the base too, in a folder of its own,
with the options given after "--"; without them, or where the base does not
configure, such a change chooses every file. A change to the check's own
machinery (this script, scripts/change-base.sh, the compiler launcher
cmake/SyntaxOnly.sh) chooses every file. The test command compiles the files
chosen (scripts/test.sh).

    alone-files.py [--compile] [--touched FILE]... BUILD BASE [-- CMAKE_OPTION...]

BUILD is a configured build folder with BREXOVANT_CHECK_ALONE=ON (its
compile_commands.json names the objects); BASE is the commit the change is
measured from, "all" for every object of the check, or "none" for no change
but the files --touched names (the check's own test compiles one so). The object paths are
printed one per line, relative to BUILD; with --compile they are compiled
there (ninja) instead, and the exit code is the compile's. --touched counts
FILE (from the top of the tree) as touched by the change as well. A line on
standard error says how many files the change touched and how many objects
that makes, and how they were chosen, or why every file.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
CXX = ('.h', '.hpp', '.cpp', '.cc', '.inc')
# A header the build writes from a template: a change to the template is a
# change to the header.
GENERATED = {'BuildConfig.h': 'cmake/BuildConfig.h.in'}
# Where the build writes such headers, inside the build folder.
GENERATED_DIR = 'generated'
# The check's own machinery: a change to it can change any file's check.
MACHINERY = ('scripts/alone-files.py', 'scripts/change-base.sh', 'cmake/SyntaxOnly.sh')


def git(root, *args):
    return subprocess.run(['git', '-C', root, *args], check=True, capture_output=True).stdout


def commands(build):
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        return json.load(f)


def objects(build, root):
    """(object, source or checked header, relative to the source tree) of the check."""
    checks_dir = os.path.join(os.path.realpath(build), 'headers-alone') + os.sep
    found = []
    for entry in commands(build):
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


def build_files_read(build, root):
    """The files of the source tree the build's configuration read (as Ninja's
    rule that configures again lists them), relative to the tree; None when
    the build names none."""
    try:
        with open(os.path.join(build, 'build.ninja'), encoding='utf-8') as f:
            text = f.read().replace('$\n', ' ')
    except OSError:
        return None
    match = re.search(r'^build build\.ninja: RERUN_CMAKE (.*)$', text, re.MULTILINE)
    if not match:
        return None
    names = set()
    for path in re.split(r'(?<!\$) ', match.group(1).split(' | ', 1)[-1]):
        path = path.replace('$ ', ' ').replace('$:', ':').replace('$$', '$')
        if os.path.isabs(path) and os.path.realpath(path).startswith(root + os.sep):
            names.add(os.path.relpath(os.path.realpath(path), root))
    return names


def commands_by_object(build, root):
    """Each object of the check with its compile command, the tree's and the
    build's own folders named alike whatever they are."""
    build = os.path.realpath(build)
    by_object = {}
    for entry in commands(build):
        command = entry['command']
        if '_alone.dir/' not in command:
            continue
        obj = re.search(r' -o (\S+)', command).group(1)
        by_object[obj] = command.replace(build, '@BUILD@').replace(root, '@TREE@')
    return by_object


def generated_headers(build):
    """{name as included: text} of the headers the build writes."""
    found = {}
    top = os.path.join(build, GENERATED_DIR)
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8', errors='replace') as f:
                found[os.path.relpath(path, top)] = f.read()
    return found


def compare_with_base(build, root, base, options):
    """(objects whose compile command differs at the base, generated headers
    that differ there) or (None, why not)."""
    scratch = tempfile.mkdtemp(prefix='alone-base-')
    try:
        tree = os.path.join(scratch, 'tree')
        os.mkdir(tree)
        archive = subprocess.run(['git', '-C', root, 'archive', base], check=True, capture_output=True).stdout
        subprocess.run(['tar', '-x', '-C', tree], input=archive, check=True, capture_output=True)
        # The base's build lies where ours does, inside its tree or beside
        # it: the flags that name the folders depend on that.
        build = os.path.realpath(build)
        inside = os.path.relpath(build, root)
        if inside.startswith('..'):
            base_build = os.path.join(scratch, 'build')
        else:
            base_build = os.path.join(tree, inside)
        configure = subprocess.run(['cmake', '-S', tree, '-B', base_build, '-G', 'Ninja', *options],
                                   capture_output=True, text=True)
        if configure.returncode != 0:
            return None, 'the build does not configure at the base'
        ours = commands_by_object(build, root)
        theirs = commands_by_object(base_build, os.path.realpath(tree))
        differ = {obj for obj, command in ours.items() if theirs.get(obj) != command}
        ours_generated = generated_headers(build)
        theirs_generated = generated_headers(base_build)
        headers = {name for name, text in ours_generated.items() if theirs_generated.get(name) != text}
        return (differ, headers), ''
    except (OSError, subprocess.CalledProcessError):
        return None, 'the base could not be taken out'
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def choose(build, base, touched, options):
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
    machinery = sorted(name for name in changed if name in MACHINERY)
    if machinery:
        return [obj for obj, _ in found], 'every file, %d objects: the change touches the check itself (%s)' % (
            len(found), ', '.join(machinery))

    # The build files the check's build reads that the change touched (a
    # header's template counts as the header).
    read = build_files_read(build, root)
    if read is None:
        return [obj for obj, _ in found], 'every file, %d objects: the build names no files it read' % len(found)
    count = len([name for name in changed if name.endswith(CXX) or name in GENERATED.values()])
    build_files = sorted(name for name in changed & read if name not in GENERATED.values())
    by_command = set()
    how = ''
    if build_files:
        if options is None or base == 'none':
            return [obj for obj, _ in found], ('every file, %d objects: the change touches the build\'s files (%s)'
                                               % (len(found), ', '.join(build_files)))
        compared, why_not = compare_with_base(build, root, base, options)
        if compared is None:
            return [obj for obj, _ in found], ('every file, %d objects: the change touches the build\'s files (%s) '
                                               'and %s' % (len(found), ', '.join(build_files), why_not))
        by_command, headers = compared
        # A header the build writes that differs counts as touched.
        for name in headers:
            changed.add(GENERATED.get(name, os.path.join(GENERATED_DIR, name)))
        how = ('; the build\'s files it touches (%s) change %d compile commands and %d generated headers' %
               (', '.join(build_files), len(by_command), len(headers)))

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
            elif os.path.join(GENERATED_DIR, included) in changed:
                target = os.path.join(GENERATED_DIR, included)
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

    chosen = [obj for obj, source in found if source in affected or obj in by_command]
    return chosen, 'the change touches %d source files%s; %d of %d objects' % (count, how, len(chosen), len(found))


def main():
    args = sys.argv[1:]
    options = None
    if '--' in args:
        options = args[args.index('--') + 1:]
        args = args[:args.index('--')]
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
    chosen, what = choose(build, base, touched, options)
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
