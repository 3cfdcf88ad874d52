#!/usr/bin/env bash
# Runs the suites that plant files as another user once more as an ordinary user, who can do
# that only through a user namespace over subordinate ids. Root plants by chown, so a safety
# rule removed by mistake must fail both runs. Needs root; tools/test.sh calls it.
#   tools/test-as-user.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
user=kakuren-test
[ "$(id -u)" -eq 0 ] || { echo "$0: run as root" >&2; exit 2; }

command -v newuidmap >/dev/null || {
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends uidmap
}
id "$user" >/dev/null 2>&1 || useradd --system --user-group --no-create-home \
  --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
touch /etc/subuid /etc/subgid
grep -q "^$user:" /etc/subuid || usermod --add-subuids 900000-965535 "$user"
grep -q "^$user:" /etc/subgid || usermod --add-subgids 900000-965535 "$user"

# A chroot (the release checks run in one) allows no user namespace: say so and leave it there.
if ! runuser -u "$user" -- unshare --map-root-user --map-auto true 2>/dev/null; then
  echo "tools/test-as-user.sh: SKIPPED: no user namespace for $user here (a chroot or a kernel" \
    "that forbids them); the hostile-folder suites ran as root only"
  exit 0
fi

# The build tree may sit where the user may not enter (a checkout under /root): the tests run
# from a copy of their own.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
trap 'exit 1' HUP INT TERM
cp "$build/tests/fileio/fileio_tests" "$build/tests/keyfile/keyfile_tests" \
  "$build/tests/cli/cli_tests" "$build/cli/kakuren-cli" "$stage/"
chmod 755 "$stage"
mkdir "$stage/tmp"
chown "$user:" "$stage/tmp"

# Skips fail this run: it exists to plant files as another user. Devices are planted by root
# alone, so the run as root covers them.
for run in 'fileio_tests:FileIOContract.*-*Devices*' 'keyfile_tests:*Safety*' 'cli_tests:*Safety*'; do
  suite=${run%%:*}
  echo "$suite as $user"
  log=$stage/$suite.log
  runuser -u "$user" -- env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    TMPDIR="$stage/tmp" KAKUREN_CLI_UNDER_TEST="$stage/kakuren-cli" \
    "$stage/$suite" --gtest_filter="${run#*:}" >"$log" 2>&1 || {
    grep -E '^\[  FAILED|Failure|error' "$log" | head -n 40
    echo "$suite failed as $user" >&2
    exit 1
  }
  grep -E '^\[  (PASSED|SKIPPED) ' "$log"
  ! grep -q '^\[  SKIPPED \]' "$log" || { echo "$suite skipped cases as $user" >&2; exit 1; }
done
