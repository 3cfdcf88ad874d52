#!/usr/bin/env bash
# Smoke test: drives the real program in a private X server the way a user would, and keeps
# screenshots of what it showed.
#
#   smoke.sh KAKUREN KAKUREN_CLI ARTEFACT_DIR DESKTOP_FILE
#
# First run, in an empty folder: start-up picture, main window, plain text typed into the
# left pane goes unchanged to the right pane (no key yet), 鍵 > 新しい鍵を作る shows its two
# pictures and writes CODE.TBL, the right arrow enciphers exactly as kakuren-cli does and the
# left arrow deciphers back. Second run, same folder: the key is read again from CODE.TBL and
# deciphers the cipher text of the first run. Third run, as the desktop file starts it, with a
# home of its own: a new key lands in the data folder and nowhere else; a text file opened,
# enciphered (the unchanged characters marked) and saved gives kakuren-cli's cipher text;
# 鍵を保存する opens a file dialog in Japanese; no settings file is left behind.
set -euo pipefail

if [[ $# -ne 4 ]]; then
    echo "usage: $0 KAKUREN KAKUREN_CLI ARTEFACT_DIR DESKTOP_FILE" >&2
    exit 2
fi
app=$(realpath "$1")
cli=$(realpath "$2")
artefacts=$3
desktop_file=$4

for tool in Xvfb xdotool xclip import timeout; do
    command -v "$tool" >/dev/null || { echo "smoke: $tool is missing" >&2; exit 1; }
done

mkdir -p "$artefacts"
artefacts=$(realpath "$artefacts")
rm -f "$artefacts"/*.png "$artefacts"/*.log

work=$(mktemp -d -t kakuren-smoke.XXXXXX)
xvfb_pid=
app_pid=

cleanup() {
    local status=$?
    set +e
    if [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null
        sleep 0.5
        kill -KILL "$app_pid" 2>/dev/null
    fi
    # The X server going takes with it the xclip processes that serve our selections.
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
    if [[ $status -ne 0 ]]; then
        echo "smoke: FAILED; screenshots and logs are in $artefacts" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

log() { printf 'smoke: %s\n' "$*"; }
fail() {
    printf 'smoke: FAIL: %s\n' "$*" >&2
    if [[ -n $app_pid ]] && ! kill -0 "$app_pid" 2>/dev/null; then
        echo "smoke: the program is no longer running" >&2
    fi
    shot "failure" || true
    if [[ -f $artefacts/kakuren.log ]]; then
        echo "--- program output ---" >&2
        cat "$artefacts/kakuren.log" >&2
    fi
    exit 1
}

shot_number=0
# Screenshot of the whole screen: without a window manager there is nothing else on it.
shot() {
    shot_number=$((shot_number + 1))
    local file
    file=$(printf '%s/%02d-%s.png' "$artefacts" "$shot_number" "$1")
    timeout 20 import -window root "$file" 2>>"$artefacts/import.log"
}

now() { date +%s.%N; }
# elapsed START: seconds since START, with one decimal.
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
# before DEADLINE: true while the clock is short of DEADLINE (seconds since the epoch).
before() { awk -v d="$1" -v n="$(now)" 'BEGIN { exit !(n < d) }'; }
deadline() { awk -v n="$(now)" -v s="$1" 'BEGIN { printf "%.3f", n + s }'; }

# --- the X server -------------------------------------------------------------------------

# Xvfb picks a free display itself, so parallel runs do not collide. -noreset: a server
# resets when its last client leaves and refuses clients meanwhile, which a program started
# right after the previous one ended would meet.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$artefacts/xvfb.log" 2>&1 &
xvfb_pid=$!
until_time=$(deadline 30)
until grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$artefacts/xvfb.log" >&2; fail "Xvfb did not start"; }
    before "$until_time" || fail "Xvfb gave no display number within 30 s"
    sleep 0.1
done
display=$(head -n1 "$work/display")
export DISPLAY=":$display"
log "X server on $DISPLAY"

# A plain Qt on X: no desktop session, input method or user settings of whoever runs this.
export QT_QPA_PLATFORM=xcb
export LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_IM_MODULE XMODIFIERS GTK_IM_MODULE DBUS_SESSION_BUS_ADDRESS
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_STYLE_OVERRIDE

if command -v fc-list >/dev/null && [[ -z $(fc-list :lang=ja family) ]]; then
    log "warning: no Japanese font installed; the screenshots will show boxes for Japanese"
fi

# --- talking to the program ---------------------------------------------------------------

main_title='カクレン１号'
main_win=
win_w=0
win_h=0
menu_h=0
client_h=0

start_program() {
    local folder=$1
    (cd "$folder" && exec "$app") >>"$artefacts/kakuren.log" 2>&1 &
    app_pid=$!
    if [[ -e $folder/CODE.TBL ]]; then
        log "started kakuren (pid $app_pid) in a folder with CODE.TBL"
    else
        log "started kakuren (pid $app_pid) in a folder without CODE.TBL"
    fi
}

# start_as_desktop FOLDER HOME: the program as its desktop file's Exec line starts it, the
# program's name standing for the one under test.
start_as_desktop() {
    local exec_line
    exec_line=$(sed -n 's/^Exec=//p' "$desktop_file" | head -n1)
    [[ $exec_line == kakuren\ * || $exec_line == kakuren ]] ||
        fail "the desktop file's Exec line does not start kakuren: $exec_line"
    read -r -a exec_args <<<"${exec_line#kakuren}"
    (cd "$1" && unset XDG_DATA_HOME XDG_CONFIG_HOME && HOME=$2 exec "$app" "${exec_args[@]}") \
        >>"$artefacts/kakuren.log" 2>&1 &
    app_pid=$!
    log "started kakuren (pid $app_pid) as the desktop file does: kakuren${exec_line#kakuren}"
}

# The program's visible top-level windows, one id a line; empty while it has none.
visible_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }

main_visible() {
    xdotool search --onlyvisible --name "^${main_title}\$" 2>/dev/null | head -n1
}

# other_window [EXCEPT]: a visible window of the program (a picture, a menu) other than the
# main window and EXCEPT.
other_window() {
    local except=${1:-none} id
    for id in $(visible_windows); do
        [[ $id == "$main_win" || $id == "$except" ]] && continue
        echo "$id"
        return
    done
}

# await_window SECONDS FAILURE [EXCEPT]: waits for a window of the program other than the main
# window and EXCEPT, and prints its id; the test fails with FAILURE when none comes in time.
await_window() {
    local until_time window=''
    until_time=$(deadline "$1")
    while [[ -z $window ]]; do
        before "$until_time" || fail "$2"
        window=$(other_window "${3:-}")
        if [[ -z $window ]]; then sleep 0.05; fi
    done
    echo "$window"
}

# await_main_alone SECONDS FAILURE: waits until the main window is the program's only one.
await_main_alone() {
    local until_time
    until_time=$(deadline "$1")
    while [[ -n $(other_window) ]]; do
        before "$until_time" || fail "$2"
        sleep 0.1
    done
}

# Waits for the start-up picture and then the main window, checking that the picture stands
# alone on the screen.
await_start() {
    local until_time splash='' seen_at
    # Start-up under AddressSanitizer on a busy machine is slow; the picture itself is 3 s.
    until_time=$(deadline 45)
    while [[ -z $splash ]]; do
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended before showing anything"
        before "$until_time" || fail "no start-up picture within 45 s"
        if [[ -n $(main_visible) ]]; then fail "the main window came up without a start-up picture"; fi
        splash=$(visible_windows | head -n1)
        if [[ -z $splash ]]; then sleep 0.05; fi
    done
    # At once: the picture stays 3 s, and a screenshot on a busy machine can take longer.
    [[ -z $(main_visible) ]] || fail "the main window is up together with the start-up picture"
    seen_at=$(now)
    shot "$1-startup-picture"
    log "start-up picture $(xdotool getwindowgeometry "$splash" | tail -n1 | xargs)"

    main_win=$(timeout 45 xdotool search --sync --onlyvisible --name "^${main_title}\$" | head -n1) ||
        fail "no main window \"$main_title\" within 45 s of the start-up picture"
    local shown_for
    shown_for=$(elapsed "$seen_at")
    log "main window after the start-up picture was seen for $shown_for s"
    # The picture stays 3 s; allow for a late first sight of it on a busy machine.
    awk -v t="$shown_for" 'BEGIN { exit !(t >= 1.5) }' ||
        fail "the start-up picture went after $shown_for s, not 3 s"
    [[ -z $(other_window) ]] || fail "the start-up picture is still up beside the main window"
    measure_main_window

    await_focus "$main_win" 10 "the main window did not take the keyboard focus within 10 s"
}

# await_focus WINDOW SECONDS FAILURE: there is no window manager to hand the keyboard over, so
# the program takes it itself, a moment after the window shows; keys pressed before that go
# to the window behind.
await_focus() {
    local until_time
    until_time=$(deadline "$2")
    until [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; do
        before "$until_time" || fail "$3"
        sleep 0.05
    done
}

# The client area below the menu bar is 320 x 200 dialog units: its width is 80 horizontal
# base units, its height 25 vertical ones. The menu bar is about one line of the font high,
# so rounding (height - a typical menu bar) to a multiple of 25 finds the client height.
measure_main_window() {
    eval "$(xdotool getwindowgeometry --shell "$main_win")"
    win_w=$WIDTH
    win_h=$HEIGHT
    client_h=$(( (win_h - 24 + 12) / 25 * 25 ))
    menu_h=$((win_h - client_h))
    log "main window ${win_w}x${win_h} at $X,$Y; menu bar ${menu_h} px, client ${win_w}x${client_h}"
    (( win_w % 80 == 0 && menu_h > 0 && menu_h < 60 )) ||
        fail "the main window's size ${win_w}x${win_h} does not fit a 320x200 unit client area"
}

# click_at UX UY: a click at a point of the client area given in dialog units.
click_at() {
    local px py
    px=$(( ($1 * win_w + 160) / 320 ))
    py=$(( menu_h + ($2 * client_h + 100) / 200 ))
    xdotool mousemove --window "$main_win" "$px" "$py" click 1
    sleep 0.2
}

# Centres of the controls, in dialog units.
click_left_pane() { click_at 77 87; }
click_right_pane() { click_at 243 87; }
click_right_arrow() { click_at 160 62; }
click_left_arrow() { click_at 160 112; }
click_cancel() { click_at 235 186; }

# type_text FILE DELAY_MS: xdotool types a line feed as a key that Qt ignores, so the line
# breaks are Return keys of our own.
type_text() {
    local line first=1
    while IFS= read -r line || [[ -n $line ]]; do
        if [[ $first -eq 0 ]]; then xdotool key Return; fi
        first=0
        xdotool type --delay "$2" -- "$line"
    done <"$1"
}

# enter_text FILE: types the file into the pane that has the focus, which must be the left
# one. xdotool gives each character outside the keyboard map a spare key for a moment; a busy
# program that reads the map late sees the wrong key or none, and a character goes amiss.
# That is the tool's race, not the program's, so such a slip is typed again, more slowly.
enter_text() {
    local attempt delay
    for attempt in 1 2 3; do
        delay=$(( attempt == 1 ? 60 : attempt == 2 ? 150 : 400 ))
        type_text "$1" "$delay"
        sleep 0.3
        if ! read_pane left "$work/pane"; then
            [[ $attempt -gt 1 ]] || fail "typing left the left pane empty: it lacked the focus at start"
        fi
        cmp -s "$work/pane" "$1" && return 0
        log "typing slipped (attempt $attempt, ${delay} ms a key): got $(tr '\n' '/' <"$work/pane")"
        click_left_pane
        xdotool key --delay 50 ctrl+a Delete
    done
    fail "typed text did not arrive whole in the left pane in 3 attempts"
}

# menu_item MENU_KEY ITEM_KEY: opens a menu of the menu bar with Alt, waits for it, and
# chooses the item by its letter; the menu's window is left in menu_popup.
menu_popup=
menu_item() {
    xdotool key "alt+$1"
    menu_popup=$(await_window 5 "Alt+$1 opened no menu within 5 s")
    xdotool key "$2"
}

clipboard_marker() { printf 'smoke-marker-%s-%s' "$$" "$RANDOM"; }

# put_clipboard FILE: our own xclip owns the clipboard until the program takes it over.
# xclip serves it from a child that it leaves behind, so wait until that child answers.
put_clipboard() {
    local until_time
    xclip -i -selection clipboard "$1" </dev/null >/dev/null 2>&1
    until_time=$(deadline 10)
    until xclip -o -selection clipboard 2>/dev/null | cmp -s - "$1"; do
        before "$until_time" || fail "xclip did not take the clipboard within 10 s"
        sleep 0.05
    done
}

# read_pane left|right OUTFILE: the pane's whole text, through select-all and copy. An empty
# pane copies nothing and leaves our marker on the clipboard: then OUTFILE is empty and the
# status 1.
read_pane() {
    local marker until_time
    marker=$(clipboard_marker)
    printf '%s' "$marker" >"$work/marker"
    put_clipboard "$work/marker"
    if [[ $1 == left ]]; then click_left_pane; else click_right_pane; fi
    xdotool key --delay 50 ctrl+a ctrl+c
    until_time=$(deadline 5)
    while :; do
        xclip -o -selection clipboard >"$2" 2>/dev/null || : >"$2"
        if [[ -s $2 ]] && ! cmp -s "$2" "$work/marker"; then return 0; fi
        if ! before "$until_time"; then
            : >"$2"
            return 1
        fi
        sleep 0.1
    done
}

# set_pane left|right FILE: replaces the pane's text by the file's, through paste.
set_pane() {
    put_clipboard "$2"
    if [[ $1 == left ]]; then click_left_pane; else click_right_pane; fi
    xdotool key --delay 50 ctrl+a ctrl+v
    sleep 0.3
}

# expect_pane left|right EXPECTED_FILE WHAT
expect_pane() {
    read_pane "$1" "$work/pane" || true
    if ! cmp -s "$work/pane" "$2"; then
        echo "expected:" >&2; od -An -c "$2" | head -n 20 >&2
        echo "got:" >&2; od -An -c "$work/pane" | head -n 20 >&2
        fail "$3"
    fi
    log "ok: $3"
}

await_exit() {
    local until_time status=0
    until_time=$(deadline 30)
    while kill -0 "$app_pid" 2>/dev/null; do
        before "$until_time" || fail "the program did not end within 30 s of $1"
        sleep 0.1
    done
    wait "$app_pid" || status=$?
    app_pid=
    [[ $status -eq 0 ]] || fail "the program ended with status $status after $1"
    log "ok: $1 ended the program"
}

# --- the test -----------------------------------------------------------------------------

folder="$work/folder"
mkdir "$folder"

# Every part of the code set and a little of what passes through: ASCII, hiragana, katakana,
# full-width symbols; kanji, full-width digits, half-width katakana and a line break.
printf '%s\n%s' 'こんにちは、カクレン１号！ Hello, World 42 #$%&' \
    '漢字はそのまま「ヴ」・ｶﾀｶﾅ（ﾃｽﾄ）ー' >"$work/plain"

# First run: no key.
start_program "$folder"
await_start 1st

# SIGHUP, SIGINT and SIGTERM are caught (bits 0, 1 and 14 of SigCgt: signal N is bit N-1), so
# that a save they cut short leaves no temporary file before the window ends.
caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$app_pid/status")
(( (16#$caught & 0x4003) == 0x4003 )) ||
    fail "the window does not catch SIGHUP, SIGINT and SIGTERM ($caught)"
log "ok: the window catches SIGHUP, SIGINT and SIGTERM"

# The left pane has the focus from the start: type without clicking, the pointer only over
# the window so that a focus that follows it cannot mislead.
xdotool mousemove --window "$main_win" $((win_w / 2)) 5
enter_text "$work/plain"
log "ok: typed text stands in the left pane, which had the focus at start"
shot "typed"
click_right_arrow
expect_pane right "$work/plain" "without a key the right arrow copies the text unchanged"
shot "copied-without-key"

# 鍵 > 新しい鍵を作る: a picture while the key is made, CODE.TBL, a picture that it is made.
menu_item k i
popup=$menu_popup

making=$(await_window 20 "no key-being-made picture within 20 s of 新しい鍵を作る" "$popup")
making_at=$(now)
shot "key-being-made"
[[ ! -e $folder/CODE.TBL ]] || fail "CODE.TBL was written before the key-being-made picture closed"
log "key-being-made picture $(xdotool getwindowgeometry "$making" | tail -n1 | xargs)"

await_window 20 "no new-key-made picture within 20 s" "$making" >/dev/null
making_for=$(elapsed "$making_at")
log "new-key-made picture after the first was seen for $making_for s"
awk -v t="$making_for" 'BEGIN { exit !(t >= 1.5) }' ||
    fail "the key-being-made picture went after $making_for s, not 3 s"
shot "new-key-made"
[[ -f $folder/CODE.TBL ]] || fail "the new-key-made picture is up but CODE.TBL is not written"

await_main_alone 20 "the key pictures did not go away within 20 s"

key_size=$(stat -c %s "$folder/CODE.TBL")
key_mode=$(stat -c %a "$folder/CODE.TBL")
[[ $key_size -eq 1208 ]] || fail "CODE.TBL has $key_size bytes, not 1208"
[[ $key_mode == 600 ]] || fail "CODE.TBL has mode $key_mode, not 600"
"$cli" checkkey "$folder/CODE.TBL" >/dev/null || fail "kakuren-cli checkkey rejects CODE.TBL"
log "ok: CODE.TBL has 1208 bytes, mode 600, and holds a valid key"

expect_pane right "$work/plain" "the new key command leaves the panes alone"

(cd "$folder" && "$cli" encipher --key CODE.TBL "$work/plain") >"$work/cipher" ||
    fail "kakuren-cli encipher failed"
! cmp -s "$work/cipher" "$work/plain" || fail "kakuren-cli gave back the plain text as cipher text"
click_right_arrow
expect_pane right "$work/cipher" "the right arrow enciphers as kakuren-cli does with CODE.TBL"
shot "enciphered"

click_left_pane
xdotool key --delay 50 ctrl+a Delete
click_left_arrow
expect_pane left "$work/plain" "the left arrow deciphers the cipher text back"
shot "deciphered"

click_cancel
await_exit "the Cancel button"

# Second run, same folder: the key comes from CODE.TBL.
start_program "$folder"
await_start 2nd
set_pane right "$work/cipher"
expect_pane right "$work/cipher" "the cipher text is pasted into the right pane"
click_left_arrow
expect_pane left "$work/plain" "after a restart the key in CODE.TBL deciphers the first run's text"
shot "deciphered-after-restart"

# With text in the panes Escape asks first: Escape again keeps the window, はい ends it.
await_question() { await_window 30 "Esc with text in the panes asked nothing"; }
# answer_question KEYS: presses KEYS in the question box. The box may take a new X window
# between being found and being sent the keys (BadWindow): then it is looked up again.
answer_question() {
    local question tries=0
    until question=$(await_question) && xdotool key --window "$question" "$1" 2>/dev/null; do
        ((++tries < 10)) || fail "the question box did not take $1"
    done
}
xdotool key Escape
question=$(await_question)
shot "escape-asks"
await_focus "$question" 20 "the question box did not take the keyboard focus within 20 s"
xdotool key Escape
await_main_alone 30 "Escape did not answer the question"
kill -0 "$app_pid" 2>/dev/null && [[ -n $(main_visible) ]] ||
    fail "a second Escape ended the program instead of keeping the text"
log "ok: Esc with text asks, and a second Esc keeps the window"
xdotool key Escape
answer_question alt+y
await_exit "Esc answered はい"

# Third run: from the desktop menu, with a fresh home.
home="$work/home"
mkdir "$home" "$work/launcher"
start_as_desktop "$work/launcher" "$home"
await_start 3rd
data="$home/.local/share/kakuren"
[[ -d $data && $(stat -c %a "$data") == 700 ]] || fail "no data folder $data with mode 700"
log "ok: the data folder was made with mode 700"

menu_item k i
until_time=$(deadline 30)
until [[ -f $data/CODE.TBL ]]; do
    before "$until_time" || fail "no CODE.TBL in the data folder within 30 s of 新しい鍵を作る"
    sleep 0.1
done
await_main_alone 20 "the key pictures did not go away within 20 s"
[[ $(stat -c %s:%a "$data/CODE.TBL") == 1208:600 ]] ||
    fail "the data folder's CODE.TBL is not 1208 bytes with mode 600"
"$cli" checkkey "$data/CODE.TBL" >/dev/null || fail "kakuren-cli checkkey rejects the new key"
[[ -z $(ls -A "$work/launcher") ]] || fail "the program wrote into the folder it was started in"
log "ok: the new key is in the data folder, and nothing in the start folder"

# file_dialog MENU_KEY ITEM_KEY PATH: chooses a menu item that opens a file dialog, types
# PATH as the file's name and accepts it.
file_dialog() {
    local dialog
    menu_item "$1" "$2"
    dialog=$(await_window 20 "no file dialog within 20 s" "$menu_popup")
    await_focus "$dialog" 20 "the file dialog did not take the keyboard focus within 20 s"
    xdotool key --delay 50 ctrl+a
    xdotool type --delay 20 -- "$3"
    xdotool key Return
    await_main_alone 20 "the file dialog did not close after choosing $3"
}

# ﾌｧｲﾙ > 開く into the left pane, the right arrow, ﾌｧｲﾙ > 名前を付けて保存 from the right one:
# the saved cipher text is what kakuren-cli makes of the file with the same key.
printf '%s\n%s\n' '東京駅で午後３時に会いましょう。' 'カクレン１号より、ひみつの手紙 2026' >"$work/letter.txt"
click_left_pane
file_dialog f o "$work/letter.txt"
expect_pane left "$work/letter.txt" "開く put the file's text into the left pane"
click_right_arrow
sleep 0.5
shot "marked-cipher-text"
click_right_pane
file_dialog f a "$work/saved-cipher.txt"
# The program writes once its dialog has gone; the file appears whole, by a rename.
until_time=$(deadline 20)
until [[ -f $work/saved-cipher.txt ]]; do
    before "$until_time" || fail "名前を付けて保存 left no $work/saved-cipher.txt within 20 s"
    sleep 0.1
done
"$cli" encipher --key "$data/CODE.TBL" "$work/letter.txt" >"$work/expected-cipher.txt"
cmp -s "$work/saved-cipher.txt" "$work/expected-cipher.txt" ||
    fail "名前を付けて保存 wrote other than kakuren-cli's cipher text of the file"
log "ok: a file opened, enciphered and saved gives kakuren-cli's cipher text"

# 鍵 > 鍵を保存する: Qt's file dialog, in Japanese.
menu_item k s
dialog=$(await_window 20 "鍵を保存する opened no file dialog within 20 s" "$menu_popup")
await_focus "$dialog" 20 "鍵を保存する's file dialog did not take the keyboard focus within 20 s"
sleep 1
shot "save-dialog-in-japanese"
dialog_title=$(xdotool getwindowname "$dialog")
LC_ALL=C.UTF-8 grep -qP '[\x{3040}-\x{30FF}\x{4E00}-\x{9FFF}]' <<<"$dialog_title" ||
    fail "the file dialog's title \"$dialog_title\" is not Japanese"
log "ok: the file dialog is titled \"$dialog_title\""
xdotool key Escape
await_main_alone 10 "Escape did not close the file dialog"
xdotool key Escape
answer_question alt+y
await_exit "Esc after the file dialog"
leftovers=$(cd "$home" && find . -mindepth 1 -path ./.local/share/kakuren -prune -o -type f -print)
[[ -z $leftovers ]] || fail "the program left files in its home: $leftovers"
log "ok: nothing but the key in the home folder"

log "passed"
