#!/bin/sh
# installed_inner.sh TREE_BIN BINDIR TMP [root-only], in a private mount namespace: TREE_BIN
# mounted on BINDIR, the programs there are installed ones. root-only leaves out the run as an
# unprivileged user (in a user namespace there is none to switch to). With TREE_BIN the same as
# BINDIR the package is really installed there and nothing is mounted.
set -u
tree=$1
bindir=$2
tmp=$3
only=${4:-}
. "$(dirname "$0")/common.sh"
if [ "$tree" != "$bindir" ]; then
  mount --bind "$tree" "$bindir" || { echo "FAIL: mount --bind" >&2; exit 1; }
fi
exe=$bindir/reelsmith

expect_written() {  # expect_written WHO FILE ERRFILE
  head -n 1 "$2" 2>/dev/null | grep -qx "FILE=$2" || fail "$1: FILE= line of $2"
  grep -qx "reelsmith: wrote $2" "$3" || fail "$1: not named on stderr: $(cat "$3")"
}

# Root could write the bin folder, but an installed program leaves it to the package.
env -u XDG_DATA_HOME HOME="$tmp/roothome" "$exe" HELP 2>"$tmp/root.err" ||
  fail "root: HELP failed: $(cat "$tmp/root.err")"
expect_written root "$tmp/roothome/.local/share/Reelsmith/PARAMS.TXT" "$tmp/root.err"
[ -e "$tree/PARAMS.TXT" ] && fail "root: PARAMS.TXT written into the bin folder"

[ "$only" = root-only ] && finish

# An unprivileged user, with a data folder of their own.
user() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME=/nonexistent XDG_DATA_HOME="$tmp/user/data" XDG_CONFIG_HOME="$tmp/user/config" "$@"
}
user "$exe" HELP 2>"$tmp/user.err" || fail "user: HELP failed: $(cat "$tmp/user.err")"
expect_written user "$tmp/user/data/Reelsmith/PARAMS.TXT" "$tmp/user.err"
user "$exe" COMPRESSORS 2>"$tmp/user.err" || fail "user: COMPRESSORS failed: $(cat "$tmp/user.err")"
expect_written user "$tmp/user/data/Reelsmith/CODECS.TXT" "$tmp/user.err"
[ "$(stat -c %U "$tmp/user/data/Reelsmith/PARAMS.TXT" 2>/dev/null)" = nobody ] ||
  fail "user: PARAMS.TXT not the user's own"
[ -e "$tree/PARAMS.TXT" ] || [ -e "$tree/CODECS.TXT" ] && fail "user: wrote into the bin folder"
finish
