#!/usr/bin/env bash
# Times kakuren-cli against tr and iconv over the same files, and measures its peak memory.
#
#   tools/perf/cli-perf.sh PATH/TO/kakuren-cli
#
# Builds nothing: give it a kakuren-cli built with optimisation (Release or RelWithDebInfo).
# Makes its test files in a temporary folder and deletes them at the end:
#   - 200 MB of Japanese text in UTF-8, the same text in code page 932, 200 MB of ASCII text;
#   - 1 GB of Japanese UTF-8 text for the memory measurement.
# Needs hyperfine, GNU time (/usr/bin/time), iconv and tr, and about 3 GB of free space.
#
# Goals (a line each, PASS or MISS; the exit status is 1 if any is missed):
#   encipher --encoding cp932, ASCII:     no slower than `LC_ALL=C tr` with a 96-character map
#   encipher --encoding cp932, Japanese:  within 1.5 times tr's time
#   encipher (UTF-8), Japanese:           no slower than `iconv -f UTF-8 -t CP932` alone
#   peak memory converting 1 GB:          under 64 MB
#
# Environment: KAKUREN_PERF_MB (size of the timed files, default 200), KAKUREN_PERF_BIG_MB
# (memory input, default 1024), KAKUREN_PERF_RUNS (hyperfine runs, default 5), TMPDIR.
set -euo pipefail

if [[ $# -ne 1 || ! -x $1 ]]; then
    echo "usage: $0 PATH/TO/kakuren-cli" >&2
    exit 2
fi
CLI=$(realpath "$1")
SIZE_MB=${KAKUREN_PERF_MB:-200}
BIG_MB=${KAKUREN_PERF_BIG_MB:-1024}
RUNS=${KAKUREN_PERF_RUNS:-5}
for tool in hyperfine iconv tr awk; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "$0: /usr/bin/time (GNU time) is missing" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kakuren-perf.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# ---------------------------------------------------------------------------------------------
# Test files

# Japanese prose: kana, kanji, punctuation, full-width and half-width forms, some ASCII, line
# breaks. Only characters that code page 932 carries, so that iconv can make the CP932 copy.
read -r -d '' JAPANESE <<'TEXT' || true
吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。
拝啓　春暖の候、皆様にはますますご清祥のこととお慶び申し上げます。さて、来る４月１５日（土）午後２時より、駅前の「さくら会館」にて第３回利用者の集いを開きます。
【お知らせ】本日のメニュー：カレーライス ￥６８０、ｶﾚｰﾗｲｽ(大盛り)＋１００円。※売り切れの際はご容赦ください。問い合わせは内線1234まで。
東京都千代田区丸の内１－２－３　〒100-0005　Tel. 03-1234-5678　「ヴァイオリン」と「バイオリン」、どちらが正しい？――どちらも正しい。
春はあけぼの。やうやう白くなりゆく山ぎは、少しあかりて、紫だちたる雲のほそくたなびきたる。夏は夜。月のころはさらなり、闇もなほ、蛍の多く飛びちがひたる。
会議の議事録：参加者は田中、鈴木、佐藤の三名。議題はシステム更新の日程（第２四半期予定）とサーバー費用の見直しについて。次回は来週水曜日、10:00～11:30。
TEXT
read -r -d '' ASCII <<'TEXT' || true
The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs!
It was the best of times, it was the worst of times, it was the age of wisdom (1859).
Meeting notes: attendees = {Tanaka, Suzuki, Sato}; next review on 2024-05-15 at 10:00 ~ 11:30.
Path C:\Users\kakuren\CODE.TBL, mail <someone@example.com>, price $680 + 8% tax & tip #42.
TEXT

# Writes a file of about MB megabytes (whole copies of the text, so no character is cut).
make_file() {  # TEXT MB OUT
    local block="$WORK/block" i reps
    : >"$block"
    for ((i = 0; i < 1000; ++i)); do printf '%s\n' "$1" >>"$block"; done
    reps=$(( ($2 * 1000000 + $(stat -c %s "$block") - 1) / $(stat -c %s "$block") ))
    for ((i = 0; i < reps; ++i)); do cat "$block"; done >"$3"
    rm -f "$block"
}
# Repeats a file until it holds about MB megabytes.
repeat_file() {  # IN MB OUT
    local i reps
    reps=$(( ($2 * 1000000 + $(stat -c %s "$1") - 1) / $(stat -c %s "$1") ))
    for ((i = 0; i < reps; ++i)); do cat "$1"; done >"$3"
}

echo "Making the test files in $WORK ..."
make_file "$JAPANESE" 1 "$WORK/ja-1mb.txt"
iconv -f UTF-8 -t CP932 "$WORK/ja-1mb.txt" >"$WORK/ja-1mb.sjis"
repeat_file "$WORK/ja-1mb.txt" "$SIZE_MB" "$WORK/ja.txt"
repeat_file "$WORK/ja-1mb.sjis" "$SIZE_MB" "$WORK/ja.sjis"
make_file "$ASCII" "$SIZE_MB" "$WORK/ascii.txt"
repeat_file "$WORK/ja-1mb.txt" "$BIG_MB" "$WORK/big.txt"
rm -f "$WORK/ja-1mb.txt" "$WORK/ja-1mb.sjis"
"$CLI" newkey "$WORK/key.tbl"
KEY="$WORK/key.tbl"

# A 96-character mapping for tr: 0x20..0x7F rotated by 32.
TR="LC_ALL=C tr '\\040-\\177' '\\100-\\177\\040-\\077'"

# ---------------------------------------------------------------------------------------------
# Timing

# Prints, for each command in order, its median wall-clock time and its mean CPU time (user +
# system) in seconds. The median resists the odd run slowed by other work on the machine.
time_commands() {  # NAME COMMAND...
    local name=$1
    shift
    hyperfine --style basic --warmup 1 --runs "$RUNS" --export-csv "$WORK/$name.csv" "$@" >&2
    awk -F, 'NR > 1 { print $4, $5 + $6 }' "$WORK/$name.csv"
}

size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1e6 }'; }
rate() { awk -v b="$(stat -c %s "$1")" -v t="$2" 'BEGIN { printf "%.0f", b / 1e6 / t }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g ? "PASS" : "MISS") }'; }

missed=0
report=()
add() {  # LABEL FILE "CLI_WALL CLI_CPU" OTHER_NAME "OTHER_WALL OTHER_CPU" GOAL
    local cliWall cliCpu otherWall otherCpu r v
    read -r cliWall cliCpu <<<"$3"
    read -r otherWall otherCpu <<<"$5"
    r=$(ratio "$cliWall" "$otherWall")
    v=$(verdict "$r" "$6")
    [[ $v == PASS ]] || missed=1
    report+=("$(printf '%-30s %6s MB  kakuren-cli %4s MB/s  %-5s %4s MB/s  ratio %4s (goal <= %s) %s  [CPU time ratio %s]' \
        "$1" "$(size_mb "$2")" "$(rate "$2" "$cliWall")" "$4" "$(rate "$2" "$otherWall")" "$r" \
        "$6" "$v" "$(ratio "$cliCpu" "$otherCpu")")")
}

echo "Timing (hyperfine, $RUNS runs after a warm-up; output to /dev/null) ..."
mapfile -t t < <(time_commands ascii \
    "'$CLI' encipher --key '$KEY' --encoding cp932 < '$WORK/ascii.txt'" \
    "$TR < '$WORK/ascii.txt'")
add "cp932 mode, ASCII vs tr" "$WORK/ascii.txt" "${t[0]}" tr "${t[1]}" 1.0

mapfile -t t < <(time_commands japanese \
    "'$CLI' encipher --key '$KEY' --encoding cp932 < '$WORK/ja.sjis'" \
    "$TR < '$WORK/ja.sjis'")
add "cp932 mode, Japanese vs tr" "$WORK/ja.sjis" "${t[0]}" tr "${t[1]}" 1.5

mapfile -t t < <(time_commands utf8 \
    "'$CLI' encipher --key '$KEY' < '$WORK/ja.txt'" \
    "iconv -f UTF-8 -t CP932 < '$WORK/ja.txt'")
add "UTF-8 mode, Japanese vs iconv" "$WORK/ja.txt" "${t[0]}" iconv "${t[1]}" 1.0

mapfile -t t < <(time_commands utf8ascii \
    "'$CLI' encipher --key '$KEY' < '$WORK/ascii.txt'" \
    "iconv -f UTF-8 -t CP932 < '$WORK/ascii.txt'")
add "UTF-8 mode, ASCII vs iconv" "$WORK/ascii.txt" "${t[0]}" iconv "${t[1]}" 1.0

# ---------------------------------------------------------------------------------------------
# Peak memory

peak_kb() {  # STDIN STDOUT COMMAND...
    local in=$1 out=$2
    shift 2
    /usr/bin/time -v -o "$WORK/time.txt" "$@" <"$in" >"$out"
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$WORK/time.txt"
}
echo "Measuring peak memory over $(size_mb "$WORK/big.txt") MB ..."
mem_utf8=$(peak_kb /dev/null /dev/null "$CLI" encipher --key "$KEY" "$WORK/big.txt" --output "$WORK/big.cipher")
rm -f "$WORK/big.cipher"
mem_cp932=$(peak_kb "$WORK/big.txt" /dev/null "$CLI" decipher --key "$KEY" --encoding cp932)
for m in "$mem_utf8" "$mem_cp932"; do (( m < 64 * 1024 )) || missed=1; done

echo
echo "kakuren-cli performance ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); MB = 10^6 bytes;"
echo "MB/s and ratio from the median wall-clock time; ratio = kakuren-cli time / other time)"
printf '%s\n' "${report[@]}"
printf '%-30s %6s MB  %6.1f MB peak RSS (goal < 64 MB) %s\n' "Memory, UTF-8 mode, --output FILE" \
    "$(size_mb "$WORK/big.txt")" "$(awk -v k="$mem_utf8" 'BEGIN { print k / 1024 }')" \
    "$( ((mem_utf8 < 65536)) && echo PASS || echo MISS)"
printf '%-30s %6s MB  %6.1f MB peak RSS (goal < 64 MB) %s\n' "Memory, cp932 mode, stdout" \
    "$(size_mb "$WORK/big.txt")" "$(awk -v k="$mem_cp932" 'BEGIN { print k / 1024 }')" \
    "$( ((mem_cp932 < 65536)) && echo PASS || echo MISS)"
exit "$missed"
