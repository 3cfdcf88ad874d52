#!/usr/bin/env bash
# Builds the Debian packages kakuren (the window) and kakuren-cli, checks them with lintian,
# the AppStream and desktop entry validators and man, installs them and tries them as a user
# would (debian/tests/installed). The packages land in build/deb/. Run it as root, or as a
# user who may use sudo, on Debian 12; it installs what the build and the checks need. The
# tests do not run during the build: tools/test.sh runs them. JOBS sets the parallel jobs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
cd "$top"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

step() { printf '\n== package: %s (at %d s)\n' "$*" "$SECONDS"; }
fail() {
    printf 'package: FAIL: %s\n' "$*" >&2
    exit 1
}

# What the build and the checks leave in the tree goes, whatever happens: the tree is left as
# git sees it.
clean_tree() {
    if [ -x /usr/bin/dh ]; then
        debian/rules clean >/dev/null 2>&1 || true
    fi
    rm -rf obj-*/ debian/.debhelper debian/tmp debian/kakuren debian/kakuren-cli \
        debian/files debian/debhelper-build-stamp debian/*.substvars debian/*.debhelper.log
}
scratch=""
on_exit() {
    local status=$?
    clean_tree
    [ -z "$scratch" ] || rm -rf "$scratch"
    exit "$status"
}
trap on_exit EXIT

# --- what the build and the checks need --------------------------------------------------

checkers=(lintian appstream desktop-file-utils man-db xvfb xdotool bash-completion dpkg-dev)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${checkers[@]}"; do installed "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ] || ! dpkg-checkbuilddeps >/dev/null 2>&1; then
    step "installing the build dependencies and ${missing[*]:-no checkers}"
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${checkers[@]}"
    $sudo apt-get build-dep -y -qq --no-install-recommends ./
fi

# --- build ----------------------------------------------------------------------------------

clean_tree
out=build/deb
rm -rf "$out"
mkdir -p "$out"

step "dpkg-buildpackage"
version=$(dpkg-parsechangelog -S Version)
changes=../kakuren_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).changes
DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -b
# Exactly the files the build made, as its .changes lists them, and the .changes itself.
mapfile -t made < <(sed -n '/^Files:/,/^[^ ]/s/^ .* \([^ ]*\)$/\1/p' "$changes")
[ ${#made[@]} -gt 0 ] || fail "$changes lists no files"
for f in "${made[@]}" "$(basename "$changes")"; do mv "../$f" "$out/"; done
changes=$out/$(basename "$changes")
ls -l "$out"

# --- checks ---------------------------------------------------------------------------------

step "lintian"
# Overrides live in debian/*.lintian-overrides, each with its reason.
lintian --info --display-info --pedantic --show-overrides --fail-on error,warning "$changes" ||
    fail "lintian found errors or warnings"

scratch=$(mktemp -d -t kakuren-package.XXXXXX)
for deb in "$out"/kakuren_"$version"_*.deb "$out"/kakuren-cli_"$version"_*.deb; do
    dpkg-deb -x "$deb" "$scratch/root"
done
root=$scratch/root

step "appstreamcli validate"
metainfo=$root/usr/share/metainfo/org.kakuren.Kakuren.metainfo.xml
[ -f "$metainfo" ] || fail "the package holds no $metainfo"
report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || { echo "$report"; fail "appstreamcli"; }
echo "$report"
! grep -q '^[EW]:' <<<"$report" || fail "appstreamcli reports errors or warnings"

step "desktop-file-validate"
desktop=$root/usr/share/applications/org.kakuren.Kakuren.desktop
[ -f "$desktop" ] || fail "the package holds no $desktop"
report=$(desktop-file-validate "$desktop" 2>&1) || true
[ -z "$report" ] || { echo "$report"; fail "desktop-file-validate"; }
echo "clean"

step "man --warnings"
mapfile -t pages < <(find "$root/usr/share/man" -name '*.[1-9].gz' | sort)
[ ${#pages[@]} -ge 2 ] || fail "the packages hold ${#pages[@]} manual pages, not 2 or more"
for page in "${pages[@]}"; do
    # A Japanese page is read in a UTF-8 locale; an English one in whatever locale there is.
    case $page in
        */man/ja/*) report=$(LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null) ;;
        *) report=$(man --warnings -l "$page" 2>&1 >/dev/null) ;;
    esac
    [ -z "$report" ] || { echo "$report"; fail "man warns about ${page#"$root"}"; }
    echo "clean: ${page#"$root"}"
done

step "kakuren-cli needs no Qt"
depends=$(dpkg-deb -f "$out"/kakuren-cli_"$version"_*.deb Depends)
echo "Depends: $depends"
! grep -qi 'qt' <<<"$depends" || fail "kakuren-cli depends on Qt"

# --- installed ------------------------------------------------------------------------------

step "installing the packages"
# --reinstall: the same version may be installed already from an earlier run.
debs=("./$out/kakuren_${version}"_*.deb "./$out/kakuren-cli_${version}"_*.deb)
$sudo apt-get install -y -qq --reinstall "${debs[@]}"

step "the installed packages"
debian/tests/installed

clean_tree
if git rev-parse --git-dir >/dev/null 2>&1; then
    left=$(git status --porcelain --ignored --untracked-files=all -- debian ':(glob)obj-*' |
        grep '^[?!]' || true)
    [ -z "$left" ] || fail "the build left in the tree: $left"
fi
step "done: the packages are in $out"
