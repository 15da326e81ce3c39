#!/usr/bin/env bash
# Runs shellcheck over every shell script of the tree: the files ending in
# .sh and those whose first line starts a shell (.ci/run). The test command
# runs it (scripts/test.sh). Mend what it finds; where a warning is wrong for
# one line, silence it on that line with "# shellcheck disable=SCxxxx" and
# a comment saying why.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v shellcheck >/dev/null || {
  echo "shellcheck is not installed (bash scripts/install-deps.sh test installs it)" >&2
  exit 2
}

# The files of the tree: git's (tracked, and new ones it does not ignore),
# or, outside a git checkout, every file but the build folders'.
list_files() {
  if git rev-parse --git-dir >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . -type d \( -name .git -o -name 'build*' -o -name .cache \) -prune -o -type f -printf '%P\0'
  fi
}
# A file's first line is read by the shell itself: a process or two for each
# of the tree's files took longer than shellcheck on a loaded machine.
shell_line='^#!.*[/ ](ba|da|k)?sh( |$)'
scripts=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue
  case "$file" in
    *.sh) scripts+=("$file") ;;
    *)
      first_line=""
      IFS= read -r -n 200 first_line <"$file" || true
      if [[ $first_line =~ $shell_line ]]; then scripts+=("$file"); fi
      ;;
  esac
done < <(list_files)

shellcheck "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts, nothing found"
