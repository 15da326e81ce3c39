# shellcheck shell=bash
# Sourced by the checks that look at a change only (check-format.sh, the
# files compiled alone in test.sh): finds the commit "the change" is measured
# from, the first of
#   - the revision given (any revision; HEAD for the uncommitted work alone);
#   - the merge-base with the branch the work left, where the work is ahead
#     of it: the branch's own upstream (@{upstream}), else the default
#     branch (the remote's, origin/HEAD, else a local main or master); so on
#     a CI clone of a branch, what the branch adds;
#   - on the default branch itself (a CI run after a merge), the first
#     parent of the last merge: what the merge brought and the commits
#     after it;
#   - the previous commit, HEAD~1, when none of these can be told (no
#     upstream and no default branch, or no merge on it).
# change_base REVISION: sets change_base (a commit), change_base_how (how it
# was found) and change_base_doubt (empty when the base is sure, else why it
# is a guess: a shallow clone, whose history may be cut off, a single-branch
# clone, which cannot tell the default branch, or the previous commit taken
# for want of a branch to compare with); returns 1 when the
# revision given is no commit, 2 when there is nothing to compare with (a
# single commit or a shallow clone of one; change_base_doubt says which).
# shellcheck disable=SC2034 # change_base, change_base_how and change_base_doubt are the caller's
change_base() {
  local given=$1 head upstream fork default="" merge candidates
  change_base=""
  change_base_how=""
  change_base_doubt=""
  head=$(git rev-parse HEAD)
  if [ -n "$given" ]; then
    change_base=$(git rev-parse --verify -q "$given^{commit}") || return 1
    change_base_how="given: $given"
    return 0
  fi
  if [ "$(git rev-parse --is-shallow-repository 2>/dev/null)" = true ]; then
    change_base_doubt="a shallow clone, whose history may be cut off"
  elif git config --get-all remote.origin.fetch >/dev/null && ! git config --get-all remote.origin.fetch | grep -q '\*'; then
    change_base_doubt="a single-branch clone, which cannot tell the default branch"
  fi
  for upstream in 'refs/remotes/origin/HEAD' 'refs/heads/main' 'refs/heads/master'; do
    if git rev-parse --verify -q "$upstream^{commit}" >/dev/null 2>&1; then
      default=$upstream
      break
    fi
  done
  candidates=('@{upstream}')
  if [ -n "$default" ]; then candidates+=("$default"); fi
  for upstream in "${candidates[@]}"; do
    git rev-parse --verify -q "$upstream^{commit}" >/dev/null 2>&1 || continue
    fork=$(git merge-base HEAD "$upstream" 2>/dev/null) || continue
    [ "$fork" != "$head" ] || continue
    change_base=$fork
    change_base_how="the merge-base with $(git rev-parse --abbrev-ref "$upstream")"
    return 0
  done
  if [ -n "$default" ] && git merge-base --is-ancestor HEAD "$default" 2>/dev/null; then
    merge=$(git rev-list --first-parent --merges -n 1 HEAD)
    if [ -n "$merge" ] && change_base=$(git rev-parse --verify -q "$merge^1^{commit}"); then
      change_base_how="the first parent of the last merge on $(git rev-parse --abbrev-ref "$default"), $(git rev-parse --short "$merge")"
      return 0
    fi
  fi
  if ! change_base=$(git rev-parse --verify -q 'HEAD~1^{commit}'); then
    if [ "$(git rev-parse --is-shallow-repository 2>/dev/null)" = true ]; then
      change_base_doubt="a shallow clone that holds this commit alone"
    else
      change_base_doubt="a history of this one commit"
    fi
    return 2
  fi
  change_base_how="the previous commit"
  if [ -z "$change_base_doubt" ]; then
    if [ -z "$default" ]; then
      change_base_doubt="no upstream branch and no default branch to compare with (a single-branch clone?)"
    else
      change_base_doubt="no merge on the default branch to measure from"
    fi
  fi
}
