#!/usr/bin/env bash
# Builds the Debian source package and the binary packages kakuren (the window) and
# kakuren-cli as a sponsor would: the upstream tarball from a clean `git archive` of HEAD, the
# source package from it and debian/, and the binaries from that source package unpacked
# afresh, with the tests a build machine runs. Then checks them: lintian on the source and the
# binaries, the AppStream and desktop entry validators, man; a second build elsewhere must give
# the same .debs; installs them and tries them as a user would (debian/tests/installed).
#
#   tools/package.sh            all of the above; everything lands in build/deb/
#   tools/package.sh orig DIR   only writes the upstream tarball into DIR
#
# Outside a git work tree (an unpacked export) the upstream tarball must already lie next to
# the tree, as Debian keeps it. Run it as root, or as a user who may use sudo, on Debian 12 or
# 13; it installs what the build and the checks need. JOBS sets the parallel jobs. QUICK=1
# builds the binaries once and without the tests, for a tree whose tests have just run: every
# check but the second build's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
cd "$top"

fail() {
    printf 'package: FAIL: %s\n' "$*" >&2
    exit 1
}
step() { printf '\n== package: %s (at %d s)\n' "$*" "$SECONDS"; }

# The version from the changelog's first line, without dpkg-dev: the orig step runs before
# anything is installed.
version=$(sed -n '1s/^kakuren (\([^)]*\)).*/\1/p' debian/changelog)
[ -n "$version" ] || fail "debian/changelog does not begin with a kakuren entry"
upstream=${version%-*}
upstream=${upstream#*:}
orig_name=kakuren_${upstream}.orig.tar.gz
in_git() { git rev-parse --is-inside-work-tree >/dev/null 2>&1; }

# HEAD without debian/, which the source package carries apart: the project's release tarball
# is this very file. git archive stamps every entry with the commit's time and compresses with
# gzip -n, so the same commit always gives the same bytes.
make_orig() {
    git archive --format=tar.gz --prefix="kakuren-$upstream/" -o "$1/$orig_name.new" HEAD \
        -- . ':(exclude)debian'
    mv "$1/$orig_name.new" "$1/$orig_name"
}

if [ "${1:-}" = orig ]; then
    [ $# -eq 2 ] && [ -d "$2" ] || fail "usage: $0 orig DIR"
    in_git || fail "the upstream tarball is made from a git work tree"
    make_orig "$2"
    exit 0
fi
[ $# -eq 0 ] || fail "usage: $0 [orig DIR]"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

scratch=""
on_exit() {
    local status=$?
    [ -z "$scratch" ] || rm -rf "$scratch"
    exit "$status"
}
trap on_exit EXIT
scratch=$(mktemp -d -t kakuren-package.XXXXXX)

# --- what the build and the checks need --------------------------------------------------

checkers=(lintian appstream desktop-file-utils man-db xvfb xdotool bash-completion dpkg-dev
    build-essential)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${checkers[@]}"; do installed "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ] || ! dpkg-checkbuilddeps >/dev/null 2>&1; then
    step "installing the build dependencies and ${missing[*]:-no checkers}"
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${checkers[@]}"
    $sudo apt-get build-dep -y -qq --no-install-recommends ./
fi

# --- the source package ---------------------------------------------------------------------

out=build/deb
rm -rf "$out"
mkdir -p "$out"
source_dir=$scratch/source/kakuren-$upstream
mkdir -p "$scratch/source"

step "the upstream tarball $orig_name"
if in_git; then
    [ -z "$(git status --porcelain --untracked-files=no)" ] ||
        echo "package: uncommitted changes are left out: the packages are made from HEAD" >&2
    make_orig "$out"
    git archive --format=tar HEAD debian | tar -x -C "$scratch/source"
else
    [ -f "../$orig_name" ] || fail "not a git work tree, and no ../$orig_name beside it"
    cp "../$orig_name" "$out/"
    # An export and its tarball must be of the same tree, or the packages would not be what
    # was tested.
    mkdir "$scratch/check"
    tar -x -C "$scratch/check" -f "$out/$orig_name"
    (cd "$scratch/check/kakuren-$upstream" && find . -type f -print0) |
        while IFS= read -r -d '' f; do
            cmp -s "$scratch/check/kakuren-$upstream/$f" "$top/$f" ||
                fail "../$orig_name differs from the tree at $f"
        done
    rm -rf "$scratch/check"
    cp -a debian "$scratch/source/"
fi
ls -l "$out/$orig_name"
tar -x -C "$scratch/source" -f "$out/$orig_name"
mv "$scratch/source/debian" "$source_dir/"

step "dpkg-source -b"
cp "$out/$orig_name" "$scratch/source/"
(cd "$scratch/source" && dpkg-source -b "kakuren-$upstream")
dsc_name=kakuren_${version#*:}.dsc
for f in "$dsc_name" "kakuren_${version#*:}.debian.tar.xz"; do
    cp "$scratch/source/$f" "$out/"
done

# --- the binary packages, twice ---------------------------------------------------------------

arch=$(dpkg-architecture -q DEB_HOST_ARCH)
changes_name=kakuren_${version#*:}_${arch}.changes

# Builds the binary packages from the source package, unpacked afresh in $1, as a build machine
# does: with the tests that may run there, unless $2 says nocheck.
build_binaries() {
    local where=$1 options="parallel=$jobs ${2:-}"
    mkdir -p "$where"
    (cd "$where" && dpkg-source -x "$top/$out/$dsc_name" kakuren >/dev/null)
    (cd "$where/kakuren" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage -us -uc -b)
}

if [ "${QUICK:-0}" = 1 ]; then
    step "dpkg-buildpackage -b, once and without the tests (QUICK=1)"
    build_binaries "$scratch/one" nocheck
else
    step "dpkg-buildpackage -b, with the build's tests"
    build_binaries "$scratch/one"
fi
mapfile -t made < <(sed -n '/^Files:/,/^[^ ]/s/^ .* \([^ ]*\)$/\1/p' "$scratch/one/$changes_name")
[ ${#made[@]} -gt 0 ] || fail "$changes_name lists no files"
for f in "${made[@]}" "$changes_name"; do cp "$scratch/one/$f" "$out/"; done
mapfile -t debs < <(printf '%s\n' "${made[@]}" | grep '\.deb$')
mapfile -t packages < <(printf '%s\n' "${made[@]}" | grep -E '\.d?deb$')
ls -l "$out"

# A second build, in another folder and without the tests, must give the very same packages:
# neither where nor how the source was built may leave a trace in them.
if [ "${QUICK:-0}" != 1 ]; then
    step "reproducible: a second build in another folder, without the tests"
    build_binaries "$scratch/two/elsewhere" nocheck >"$scratch/two.log" 2>&1 ||
        { tail -n 40 "$scratch/two.log" >&2; fail "the second build"; }
    for package in "${packages[@]}"; do
        cmp "$out/$package" "$scratch/two/elsewhere/$package" ||
            fail "$package differs between two builds of the same source"
        echo "identical: $package ($(sha256sum <"$out/$package" | cut -c1-16))"
    done
fi
rm -rf "$scratch/one" "$scratch/two"

# --- checks ---------------------------------------------------------------------------------

step "lintian $(dpkg-query -W -f='${Version}' lintian) (source and binaries)"
# Overrides live in debian/*.lintian-overrides, each with its reason; --show-overrides stays
# off, since lintian 2.116 then fails on the overridden tags too. A lintian older than the
# Standards-Version in debian/control cannot know it and says so: that one tag is left out,
# and only then.
suppress=()
standards=$(sed -n 's/^Standards-Version: *//p' debian/control)
releases=/usr/share/lintian/data/debian-policy/releases.json
if [ -f "$releases" ] && ! grep -Eq "\"${standards//./\\.}(\\.0)*\"" "$releases"; then
    echo "package: lintian $(dpkg-query -W -f='${Version}' lintian) does not know Standards-Version $standards yet: newer-standards-version is not checked"
    suppress=(--suppress-tags newer-standards-version)
fi
lintian --info --display-info --pedantic --fail-on error,warning "${suppress[@]}" \
    "$out/$dsc_name" "$out/$changes_name" || fail "lintian found errors or warnings"

for deb in "${debs[@]}"; do dpkg-deb -x "$out/$deb" "$scratch/root"; done
root=$scratch/root

step "appstreamcli validate"
metainfo=$root/usr/share/metainfo/org.kakuren.Kakuren.metainfo.xml
[ -f "$metainfo" ] || fail "the package holds no $metainfo"
report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || { echo "$report"; fail "appstreamcli"; }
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
[ ${#pages[@]} -ge 4 ] || fail "the packages hold ${#pages[@]} manual pages, not 4 or more"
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
cli_deb=$(printf '%s\n' "${debs[@]}" | grep '^kakuren-cli_')
depends=$(dpkg-deb -f "$out/$cli_deb" Depends)
echo "Depends: $depends"
! grep -qi 'qt' <<<"$depends" || fail "kakuren-cli depends on Qt"

# --- installed ------------------------------------------------------------------------------

step "installing the packages"
# --reinstall: the same version may be installed already from an earlier run.
mapfile -t install < <(printf "./$out/%s\n" "${debs[@]}")
$sudo apt-get install -y -qq --reinstall "${install[@]}"

step "the installed packages"
debian/tests/installed

step "done: the packages are in $out"
