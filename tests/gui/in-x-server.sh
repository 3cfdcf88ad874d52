#!/usr/bin/env bash
# Runs a test program in a private X server (Xvfb) on Qt's xcb platform: a clipboard whose owner
# can go away, a window manager's key handling and real key maps, which the offscreen platform
# only pretends to have. The server is this run's alone and ends with it.
set -euo pipefail

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts clients; it does not
# reset (and refuse clients meanwhile) when its last client leaves.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
until grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        cat "$work/xvfb.log" >&2
        echo "in-x-server: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.05
done

export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_IM_MODULE XMODIFIERS GTK_IM_MODULE DBUS_SESSION_BUS_ADDRESS
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

status=0
"$@" || status=$?
exit "$status"
