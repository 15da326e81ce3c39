# shellcheck shell=bash
# Sourced by the checks that look at a change only (check-format.sh, the
# files compiled alone in test.sh): finds the commit "the change" is measured
# from, the first of
#   - the revision given (any revision; HEAD for the uncommitted work alone);
#   - the merge-base with the upstream branch, where the work left it: the
#     branch's own upstream (@{upstream}), else the remote's default branch
#     (origin/HEAD), the first the work is ahead of; so on a CI clone of a
#     branch, what the branch adds;
#   - the previous commit, HEAD~1, when there is no upstream or the work is
#     not ahead of it (a CI run of the default branch itself).
# change_base REVISION: sets change_base (a commit) and change_base_how (how
# it was found); returns 1 when the revision given is no commit, 2 when there
# is nothing to compare with (a single commit or a shallow clone of one).
# shellcheck disable=SC2034 # change_base and change_base_how are the caller's
change_base() {
  local given=$1 head upstream fork
  change_base=""
  change_base_how=""
  head=$(git rev-parse HEAD)
  if [ -n "$given" ]; then
    change_base=$(git rev-parse --verify -q "$given^{commit}") || return 1
    return 0
  fi
  for upstream in '@{upstream}' 'refs/remotes/origin/HEAD'; do
    git rev-parse --verify -q "$upstream^{commit}" >/dev/null 2>&1 || continue
    fork=$(git merge-base HEAD "$upstream" 2>/dev/null) || continue
    [ "$fork" != "$head" ] || continue
    change_base=$fork
    change_base_how="the merge-base with $(git rev-parse --abbrev-ref "$upstream")"
    return 0
  done
  change_base=$(git rev-parse --verify -q 'HEAD~1^{commit}') || return 2
  change_base_how="the previous commit"
}
