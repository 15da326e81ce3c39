#!/usr/bin/env bash
# Checks that the lines a change touches follow .clang-format, and only
# those lines: the rest of the tree is never reformatted. Prints the diff
# clang-format wants and fails when there is one; the test command runs it
# first (scripts/test.sh), and its own test is the CTest case
# FormatCheckTest (tests/tools/check_format_test.py).
#
#   check-format.sh [FOLDER]    FOLDER: the checkout to check (default: this one)
#
# "The change" is what the working tree (committed or not, untracked C++
# files too) differs in from a base commit: $BREXOVANT_FORMAT_BASE, any
# revision (BREXOVANT_FORMAT_BASE=main; BREXOVANT_FORMAT_BASE=HEAD checks
# the uncommitted work alone), else the one scripts/change-base.sh finds:
# the merge-base with the branch the work left, where the work is ahead of
# it (its upstream branch, else the default branch: origin/HEAD, else a
# local main or master); on the default branch itself, the first parent of
# its last merge (what the merge brought and the commits after it); else the
# previous commit.
# Without git history to compare with (no git, not a git checkout, a single
# commit or a shallow clone of one) it says so and skips.
#
# To format the touched lines: git clang-format BASE, once the files are
# staged or committed (it formats the working tree's lines that differ from
# BASE), or clang-format -i --lines=FROM:TO FILE.
# The style was tuned with clang-format 14 (Debian 12's); another version
# may want other changes.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${1:-$scripts/..}" && pwd)
cd "$root"

skip() {
  echo "format check skipped: $*"
  exit 0
}
command -v git >/dev/null || skip "git is not installed"
git rev-parse --git-dir >/dev/null 2>&1 || skip "$root is not a git checkout (no history to compare with)"
git rev-parse --verify -q 'HEAD^{commit}' >/dev/null || skip "no commit yet"
root=$(git rev-parse --show-toplevel)
cd "$root"
command -v clang-format >/dev/null || {
  echo "format check: clang-format is not installed (bash scripts/install-deps.sh test installs it)" >&2
  exit 2
}
[ -f .clang-format ] || {
  echo "format check: no .clang-format in $root" >&2
  exit 2
}

# shellcheck source=scripts/change-base.sh
. "$scripts/change-base.sh"
if [ -n "${BREXOVANT_FORMAT_BASE:-}" ]; then
  change_base "$BREXOVANT_FORMAT_BASE" || {
    echo "format check: BREXOVANT_FORMAT_BASE=$BREXOVANT_FORMAT_BASE is no commit" >&2
    exit 2
  }
  how="BREXOVANT_FORMAT_BASE=$BREXOVANT_FORMAT_BASE"
else
  change_base "" || skip "nothing to compare with ($change_base_doubt)"
  how=$change_base_how
fi
base=$change_base
echo "format check: the lines changed since $(git rev-parse --short "$base") ($how)"

patterns=('*.h' '*.hpp' '*.c' '*.cc' '*.cpp' '*.inc')
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The files to look at: "old NUL new" pairs, so that a renamed file is
# compared with its old self (only the lines its move changed count).
pairs=$scratch/pairs
git -c core.quotePath=false diff --name-status -z -M --diff-filter=AMRC "$base" -- "${patterns[@]}" |
  while IFS= read -r -d '' status; do
    case "$status" in
      R* | C*)
        IFS= read -r -d '' old
        IFS= read -r -d '' new
        ;;
      *)
        IFS= read -r -d '' new
        old=$new
        ;;
    esac
    printf '%s\0%s\0' "$old" "$new"
  done >"$pairs"
untracked=$scratch/untracked
git ls-files -z --others --exclude-standard -- "${patterns[@]}" >"$untracked"

failed=0
check_file() { # FILE LINES...: clang-format over those lines, the diff printed
  local file=$1 formatted=$scratch/formatted
  shift
  [ "$#" -gt 0 ] || return 0
  clang-format --style=file "$@" "$file" >"$formatted"
  if ! diff -u --label "a/$file" --label "b/$file" "$file" "$formatted"; then
    failed=$((failed + 1))
  fi
}

while IFS= read -r -d '' old && IFS= read -r -d '' new; do
  [ -f "$new" ] || continue
  ranges=()
  # Every hunk header "@@ -a,b +c,d @@": lines c to c+d-1 are the change's
  # (d is 1 when left out; 0 is a deletion, which leaves no line to check).
  while read -r from count; do
    if [ "$count" -gt 0 ]; then ranges+=("--lines=$from:$((from + count - 1))"); fi
  done < <(git diff -U0 --no-color --no-ext-diff -M "$base" -- "$old" "$new" |
    sed -nE 's/^@@ -[0-9,]+ \+([0-9]+)(,([0-9]+))? @@.*/\1 \3/p' |
    awk '{ print $1, ($2 == "" ? 1 : $2) }')
  check_file "$new" "${ranges[@]}"
done <"$pairs"

while IFS= read -r -d '' file; do
  lines=$(awk 'END { print NR }' "$file")
  if [ "$lines" -gt 0 ]; then check_file "$file" "--lines=1:$lines"; fi
done <"$untracked"

if [ "$failed" -gt 0 ]; then
  echo "format check: $failed file(s) have changed lines that .clang-format wants otherwise (the diff above)." >&2
  echo "  To format them: stage the files (git add), then git clang-format $(git rev-parse --short "$base")" >&2
  exit 1
fi
echo "format check: the changed lines follow .clang-format"
