#!/bin/sh
# Proves that the README's commands work on a fresh minimal Debian 12 and that scripts/deps.sh
# declares every package: a debootstrap root (minbase, from this machine's own apt sources), the
# checkout copied in, and there
#   1. as root, the README's run command exactly as written (it installs the run set itself);
#   2. as an unprivileged user, scripts/deps.sh test (which must print a complete apt-get line),
#      that line run as root, then the tests configured and built by that user
#      (scripts/test.sh --build-only), and every program the tests call found in the root;
#   3. as root, the README's Installing block exactly as written, the installed program's --help
#      and a batch build, then the package removed.
#   scripts/fresh_check.sh         the three stages
#   scripts/fresh_check.sh --full  then the README's run command as the user, and the whole
#                                  README test command in the root, as root
# Needs root. Caches live in $REELSMITH_CACHE (default /var/cache/reelsmith-ci): the debootstrap
# base as a tarball (made again each month), apt's downloaded packages and the root's ccache, the
# last two keyed by the package sets. A step that fails ends the check with status 1.
set -eu
src="$(cd "$(dirname "$0")/.." && pwd)"
full=""
case "${1:-}" in
  "") ;;
  --full) full=yes ;;
  *)
    echo "usage: $0 [--full]" >&2
    exit 2
    ;;
esac
say() { echo "fresh check: $*" >&2; }
die() {
  say "FAILED: $*"
  exit 1
}
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts)"
"$src/scripts/deps.sh" fresh || die "the packages it needs could not be installed"
for tool in debootstrap chroot git tar sha256sum; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool not found"
done
started=$(date +%s)
elapsed() { echo "$(($(date +%s) - started)) s"; }

# Debian's archive and security archive as this machine's apt sources name them (deb822 .sources
# files and one-line .list files alike): "URI SUITE" for every enabled deb entry.
sources() {
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print u[i], s[j]
        types = ""; enabled = ""; nu = 0; ns = 0
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^[ \t]+/, "")
        if (key == "types") types = $0
        else if (key == "enabled") enabled = tolower($0)
        else if (key == "uris") nu = split($0, u, /[ \t]+/)
        else if (key == "suites") ns = split($0, s, /[ \t]+/)
      }
      END { flush() }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" {
           i = 2
           if ($2 ~ /^\[/) while (i <= NF && $i !~ /\]$/) i++
           if ($2 ~ /^\[/) i++
           print $(i), $(i + 1)
         }' "$f"
  done
}
all_sources=$(sources)
uri_for() { printf '%s\n' "$all_sources" | awk -v s="$1" '$2 == s { print $1; exit }'; }
mirror=$(uri_for bookworm)
[ -n "$mirror" ] || die "this machine's apt sources name no Debian archive for bookworm"
updates=$(uri_for bookworm-updates)
security=$(uri_for bookworm-security)
say "mirror $mirror${security:+, security $security}"

# Caches, outside every checkout.
cache_root=${REELSMITH_CACHE:-/var/cache/reelsmith-ci}
cache=$cache_root/fresh
mkdir -p "$cache"
arch=$(dpkg --print-architecture)
key() { printf '%s\n' "$@" | sha256sum | cut -c1-12; }
base="$cache/base-bookworm-$arch-$(key "$mirror")-$(date +%Y%m).tar"
sets_key=$(key "$("$src/scripts/deps.sh" list test)")
apt_cache="$cache/apt-$sets_key"
ccache_dir="$cache/ccache-$sets_key"
for old in "$cache"/base-*.tar "$cache"/apt-* "$cache"/ccache-*; do
  [ -e "$old" ] || continue
  case "$old" in
    "$base" | "$apt_cache" | "$ccache_dir") ;;
    *) rm -rf "$old" ;;
  esac
done
mkdir -p "$apt_cache/partial" "$ccache_dir"

work=$(mktemp -d "${TMPDIR:-/tmp}/reelsmith-fresh.XXXXXX")
fresh=$work/root
cleanup() {
  # Mounts made outside a private namespace go first; rm never crosses into one that is left.
  for m in $(awk -v r="$fresh" 'index($2, r) == 1 { print $2 }' /proc/self/mounts | sort -r); do
    umount -l "$m" 2>/dev/null || true
  done
  if awk -v r="$fresh" 'index($2, r) == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
    say "mounts under $fresh are left; not removing it"
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT INT TERM

if [ ! -s "$base" ]; then
  say "making the base root with debootstrap (cached as $base)"
  debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log" >&2
    die "debootstrap could not make the base root (log above)"
  }
  tar -C "$work/base" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$work/base"
fi
mkdir -p "$fresh"
tar -C "$fresh" -xf "$base" || die "the base tarball $base does not unpack"
{
  printf 'Types: deb\nURIs: %s\nSuites: bookworm%s\nComponents: main\n' "$mirror" \
    "$([ "$updates" = "$mirror" ] && echo " bookworm-updates")"
  printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
  if [ -n "$security" ]; then
    printf '\nTypes: deb\nURIs: %s\nSuites: bookworm-security\nComponents: main\n' "$security"
    printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
  fi
} >"$fresh/etc/apt/sources.list.d/debian.sources"
rm -f "$fresh/etc/apt/sources.list"
cp /etc/resolv.conf "$fresh/etc/resolv.conf" 2>/dev/null || true
say "base root ready ($(elapsed))"

# The checkout as git sees it (committed, changed and new files; nothing it ignores), once for
# root and once for the unprivileged user.
copy_checkout() {
  mkdir -p "$1"
  (cd "$src" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) |
    tar -C "$1" -xf -
}
copy_checkout "$fresh/root/reelsmith" || die "the checkout could not be copied"
chroot "$fresh" useradd --create-home --shell /bin/sh dev || die "useradd"
copy_checkout "$fresh/home/dev/reelsmith" || die "the checkout could not be copied"
chroot "$fresh" chown -R dev:dev /home/dev/reelsmith
mkdir -p "$fresh/var/cache/reelsmith"

# The stages run in a private mount namespace where there is one, so that nothing stays mounted.
inside="mount -t proc proc '$fresh/proc' &&
  mount --rbind /dev '$fresh/dev' && mount --make-rslave '$fresh/dev' &&
  mount --rbind /sys '$fresh/sys' && mount --make-rslave '$fresh/sys' &&
  mount --bind '$apt_cache' '$fresh/var/cache/apt/archives' &&
  mount --bind '$ccache_dir' '$fresh/var/cache/reelsmith' &&
  chroot '$fresh' /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 CI='${CI:-}' sh /root/reelsmith/scripts/fresh_stages.sh '$full'"
status=0
if unshare -m --propagation private true 2>/dev/null; then
  unshare -m --propagation private sh -c "$inside" || status=$?
else
  say "no mount namespaces here: mounting in the machine's own, removed at the end"
  sh -c "$inside" || status=$?
fi
[ "$status" -eq 0 ] || die "a stage failed (status $status) after $(elapsed)"
say "passed in $(elapsed)"
