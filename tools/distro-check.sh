#!/usr/bin/env bash
# Checks the tree on a Debian release as a newcomer's fresh machine would see it: a minimal
# chroot of SUITE (bookworm, trixie) made with debootstrap from this machine's own apt mirror,
# a clean export of HEAD in it, and there the README's test command and tools/package.sh. The
# chroot and everything mounted in it go on every exit.
#
#   tools/distro-check.sh SUITE               tools/test.sh, then tools/package.sh
#   tools/distro-check.sh --quick SUITE       a lighter run for CI: the dev and cli-only
#                                             presets' builds and tests in place of test.sh's
#                                             sanitizers, and the packages built once
#                                             (QUICK=1), every other packaging check included
#   tools/distro-check.sh SUITE COMMAND...    COMMAND in the tree instead, to iterate on one
#                                             failure (e.g. bash -c 'ctest ... -R main_window')
#
# JOBS sets the parallel jobs inside (default 2). Downloaded packages are kept between runs in
# DISTRO_CHECK_CACHE (default /var/cache/kakuren-distro-check), so that only the first run
# of a release fetches them. Runs as root, or as a user who may use sudo.
set -euo pipefail

usage() {
    echo "usage: $0 [--quick] bookworm|trixie [COMMAND...]" >&2
    exit 2
}
quick=""
if [ "${1:-}" = --quick ]; then
    quick=--quick
    shift
fi
[ $# -ge 1 ] || usage
suite=$1
shift
case $suite in
    bookworm | trixie) ;;
    *) usage ;;
esac

top=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=JOBS,DISTRO_CHECK_CACHE "$top/tools/distro-check.sh" $quick "$suite" "$@"
fi

# Mounts made in a mount namespace of our own vanish with it, even when this script is killed
# before it can unmount them; the trap below unmounts them in the ordinary case.
if [ -z "${KAKUREN_DISTRO_CHECK_NS:-}" ]; then
    command -v unshare >/dev/null || { echo "distro-check: unshare is missing" >&2; exit 1; }
    KAKUREN_DISTRO_CHECK_NS=1 exec unshare --mount --propagation private -- \
        "$top/tools/distro-check.sh" $quick "$suite" "$@"
fi

jobs=${JOBS:-2}
cache=${DISTRO_CHECK_CACHE:-/var/cache/kakuren-distro-check}
started=$SECONDS
step() { printf '\n== distro-check %s: %s (at %d s)\n' "$suite" "$*" "$((SECONDS - started))"; }
fail() {
    printf 'distro-check %s: FAIL: %s\n' "$suite" "$*" >&2
    exit 1
}

git -C "$top" rev-parse --verify -q HEAD >/dev/null || fail "$top is not a git work tree"
[ -z "$(git -C "$top" status --porcelain --untracked-files=no)" ] ||
    echo "distro-check: uncommitted changes are left out: the export is HEAD" >&2

if ! command -v debootstrap >/dev/null; then
    step "installing debootstrap"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

# The mirrors this machine's apt uses for its own release, as apt reads its sources: the
# main archive and, when there is one, the security archive.
host_suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror="" security=""
while read -r uri release; do
    case $release in
        "$host_suite") [ -n "$mirror" ] || mirror=$uri ;;
        "$host_suite"-security) [ -n "$security" ] || security=$uri ;;
    esac
done < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' | sort -u)
[ -n "$mirror" ] || fail "no apt source of this machine serves $host_suite"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -f "$keyring" ] || fail "$keyring is missing (package debian-archive-keyring)"

# --- the chroot, and its removal on every exit ----------------------------------------------

base=${TMPDIR:-/var/tmp}
# A chroot left by a run that was killed outright: its owner is gone and nothing is mounted in it.
for old in "$base"/kakuren-distro-check.*; do
    [ -f "$old/owner" ] || continue
    kill -0 "$(cat "$old/owner")" 2>/dev/null && continue
    findmnt -rn -o TARGET | grep -q "^$old/" && continue
    rm -rf --one-file-system "$old"
done
work=$(mktemp -d "$base/kakuren-distro-check.XXXXXX")
echo $$ >"$work/owner"
root=$work/root
mounted=()

cleanup() {
    local status=$?
    set +e
    # Whatever still runs in the chroot (a test's X server, a build) goes before its mounts.
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null
    done
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}"
    done
    if findmnt -rn -o TARGET | grep -q "^$root/"; then
        echo "distro-check: still mounted under $root; left in place" >&2
        status=1
    else
        rm -rf --one-file-system "$work"
    fi
    printf 'distro-check %s: %s after %d s\n' "$suite" \
        "$([ "$status" -eq 0 ] && echo passed || echo "FAILED (status $status)")" \
        "$((SECONDS - started))"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

mount_in() {
    local target=$root$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
}

mkdir -p "$cache/$suite/debootstrap" "$cache/$suite/apt/partial"
step "debootstrap $suite from $mirror"
debootstrap --variant=minbase --keyring="$keyring" --cache-dir="$cache/$suite/debootstrap" \
    --include=ca-certificates "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log" >&2; fail "debootstrap"; }

{
    printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: %s\n' \
        "$mirror" "$suite" "$suite" "$keyring"
    [ -z "$security" ] ||
        printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\nSigned-By: %s\n' \
            "$security" "$suite" "$keyring"
} >"$root/etc/apt/sources.list.d/debian.sources"
rm -f "$root/etc/apt/sources.list"
# Packages that would start services at installation must not: this is no booted system.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

mount_in /proc -t proc proc
mount_in /sys -t sysfs -o ro sysfs
mount_in /dev --bind /dev
mount_in /dev/pts -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts
mount_in /dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
mount_in /var/cache/apt/archives --bind "$cache/$suite/apt"

step "a clean export of $(git -C "$top" rev-parse --short HEAD)"
mkdir -p "$root/build/kakuren"
git -C "$top" archive --format=tar HEAD | tar -x -C "$root/build/kakuren"
# The upstream tarball, next to the tree as Debian expects it, made as the packaging makes it.
"$top/tools/package.sh" orig "$root/build"

in_chroot() {
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" JOBS="$jobs" DEBIAN_FRONTEND=noninteractive \
        bash -c 'cd /build/kakuren && exec "$@"' bash "$@"
}

if [ $# -gt 0 ]; then
    step "$*"
    in_chroot "$@"
elif [ -n "$quick" ]; then
    step "tools/deps.sh, then the dev and cli-only presets"
    in_chroot bash -c 'set -e
        tools/deps.sh
        for preset in dev cli-only; do
            cmake --preset "$preset" >/dev/null
            cmake --build --preset "$preset" -j "$JOBS"
            ctest --preset "$preset" -j "$JOBS"
        done'
    step "QUICK=1 tools/package.sh"
    in_chroot env QUICK=1 tools/package.sh
else
    step "tools/test.sh"
    in_chroot tools/test.sh
    step "tools/package.sh"
    in_chroot tools/package.sh
fi
in_chroot apt-get autoclean -qq >/dev/null 2>&1 || true
step "done"
