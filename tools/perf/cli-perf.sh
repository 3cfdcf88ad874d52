#!/usr/bin/env bash
# Times kakuren-cli against tr, iconv and cat over the same files, as ratios of CPU time (user
# + system) taken in interleaved rounds, and measures its peak memory.
#
#   tools/perf/cli-perf.sh PATH/TO/kakuren-cli [PATH/TO/kakuren-run-timer]
#
# Builds nothing: give it a kakuren-cli built with optimisation, for instance
#   cmake --preset release && cmake --build --preset release --target kakuren-cli kakuren-run-timer
#   tools/perf/cli-perf.sh build/release/cli/kakuren-cli
# The timer (bench/RunTimer.cpp) is taken from the same build tree unless given.
#
# CPU time rather than wall-clock time, and every command once in each round in turn, so that
# other work on a shared machine slows each command of a round alike. Each ratio is kakuren-cli's
# time over the other command's in the same round; the verdict goes by the median round.
#
# Test files, made in a temporary folder and deleted at the end: Japanese text in code page 932
# and in UTF-8, and ASCII text, of sentences drawn at random (so that no short period repeats
# for a branch predictor to learn); a 2 KB UTF-8 file; Japanese UTF-8 for the memory measure.
#
# Goals (a line each, PASS or MISS; the exit status is 1 if any is missed):
#   encipher --encoding cp932, Japanese:   at most 0.45 times `LC_ALL=C tr` with a 96-character map
#   encipher --encoding cp932, ASCII:      at most 0.25 times tr
#   encipher (UTF-8), Japanese:            at most 0.15 times `iconv -f UTF-8 -t CP932`
#   encipher (UTF-8), a 2 KB file:         at most 2 times cat
#   peak memory converting 1 GB:           under 64 MB
#
# Environment: KAKUREN_PERF_MB (size of the timed files, default 256), KAKUREN_PERF_BIG_MB
# (memory input, default 1024), KAKUREN_PERF_RUNS (rounds, default 5), KAKUREN_PERF_REPEAT
# (runs of each command per round on the 2 KB file, default 200), TMPDIR.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 || ! -x $1 ]]; then
    echo "usage: $0 PATH/TO/kakuren-cli [PATH/TO/kakuren-run-timer]" >&2
    exit 2
fi
CLI=$(realpath "$1")
TIMER=${2:-$(dirname "$CLI")/../bench/kakuren-run-timer}
if [[ ! -x $TIMER ]]; then
    echo "$0: no timer at $TIMER; build the kakuren-run-timer target or give its path" >&2
    exit 2
fi
TIMER=$(realpath "$TIMER")
SIZE_MB=${KAKUREN_PERF_MB:-256}
BIG_MB=${KAKUREN_PERF_BIG_MB:-1024}
RUNS=${KAKUREN_PERF_RUNS:-5}
REPEAT=${KAKUREN_PERF_REPEAT:-200}
for tool in iconv tr cat awk; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "$0: /usr/bin/time (GNU time) is missing" >&2; exit 2; }
export LC_ALL=C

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

# About a megabyte of the text's sentences (ending at SEPARATOR or a line end) drawn at random.
draw_block() {  # TEXT SEPARATOR OUT
    printf '%s\n' "$1" | awk -v sep="$2" -v seed=2024 '
        { line = $0
          while ((at = index(line, sep)) > 0) { s[n++] = substr(line, 1, at + length(sep) - 1); line = substr(line, at + length(sep)) }
          s[n++] = line "\n" }
        END { srand(seed); size = 0
              while (size < 1000000) { x = s[int(rand() * n)]; printf "%s", x; size += length(x) } }' >"$3"
}
# Repeats a file until it holds about MB megabytes.
repeat_file() {  # IN MB OUT
    local i reps
    reps=$(( ($2 * 1000000 + $(stat -c %s "$1") - 1) / $(stat -c %s "$1") ))
    for ((i = 0; i < reps; ++i)); do cat "$1"; done >"$3"
}

echo "Making the test files in $WORK ..."
draw_block "$JAPANESE" "。" "$WORK/ja-1mb.txt"
iconv -f UTF-8 -t CP932 "$WORK/ja-1mb.txt" >"$WORK/ja-1mb.sjis"
draw_block "$ASCII" ". " "$WORK/ascii-1mb.txt"
repeat_file "$WORK/ja-1mb.txt" "$SIZE_MB" "$WORK/ja.txt"
repeat_file "$WORK/ja-1mb.sjis" "$SIZE_MB" "$WORK/ja.sjis"
repeat_file "$WORK/ascii-1mb.txt" "$SIZE_MB" "$WORK/ascii.txt"
repeat_file "$WORK/ja-1mb.txt" "$BIG_MB" "$WORK/big.txt"
# Whole lines up to 2 KB.
head -c 2048 "$WORK/ja-1mb.txt" | awk '{ lines[NR] = $0 } END { for (i = 1; i < NR; ++i) print lines[i] }' \
    >"$WORK/small.txt"
rm -f "$WORK/ja-1mb.txt" "$WORK/ja-1mb.sjis" "$WORK/ascii-1mb.txt"
"$CLI" newkey "$WORK/key.tbl"
KEY="$WORK/key.tbl"
# A 96-character mapping for tr: 0x20..0x7F rotated by 32.
TR=(tr '\040-\177' '\100-\177\040-\077')

# ---------------------------------------------------------------------------------------------
# Timing

missed=0
report=()
# Runs kakuren-cli (the words before --) and the other command (after it) in RUNS interleaved
# rounds over INPUT, REPEAT times each per round, and adds a line with the ratios.
measure() {  # LABEL GOAL INPUT REPEAT OTHER_NAME CLI_ARGS... -- OTHER_COMMAND...
    local label=$1 goal=$2 input=$3 repeat=$4 other=$5
    shift 5
    local cliArgs=()
    while [[ $1 != -- ]]; do cliArgs+=("$1"); shift; done
    shift
    local times line
    times=$("$TIMER" "$RUNS" "$repeat" "$input" -- "$CLI" "${cliArgs[@]}" -- "$@")
    line=$(printf '%s\n' "$times" | awk -v label="$label" -v goal="$goal" -v other="$other" \
        -v mb="$(stat -c %s "$input")" '
        NR == 1 { n = split($0, cli, " ") }
        NR == 2 { split($0, oth, " ") }
        END {
            for (i = 1; i <= n; ++i) r[i] = cli[i] / oth[i]
            # Sorted copies for the medians.
            for (i = 1; i <= n; ++i) { sr[i] = r[i]; sc[i] = cli[i]; so[i] = oth[i] }
            for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) {
                if (sr[j] < sr[i]) { t = sr[i]; sr[i] = sr[j]; sr[j] = t }
                if (sc[j] < sc[i]) { t = sc[i]; sc[i] = sc[j]; sc[j] = t }
                if (so[j] < so[i]) { t = so[i]; so[i] = so[j]; so[j] = t }
            }
            m = int((n + 1) / 2)
            size = mb >= 1e6 ? sprintf("%.1f MB", mb / 1e6) : sprintf("%.1f KB", mb / 1e3)
            printf "%-34s %8s  kakuren-cli %8.2f ms  %-5s %8.2f ms  ratio %5.2f (%4.2f-%4.2f over %d rounds)  goal <= %s  %s\n",
                label, size, sc[m] * 1000, other, so[m] * 1000, sr[m], sr[1], sr[n], n, goal,
                (sr[m] <= goal ? "PASS" : "MISS")
        }')
    [[ $line == *PASS ]] || missed=1
    report+=("$line")
}

echo "Timing ($RUNS interleaved rounds; CPU time, user + system; output to /dev/null) ..."
measure "encipher -e cp932, Japanese vs tr" 0.45 "$WORK/ja.sjis" 1 tr \
    encipher --key "$KEY" --encoding cp932 -- "${TR[@]}"
measure "encipher -e cp932, ASCII vs tr" 0.25 "$WORK/ascii.txt" 1 tr \
    encipher --key "$KEY" --encoding cp932 -- "${TR[@]}"
measure "encipher, Japanese UTF-8 vs iconv" 0.15 "$WORK/ja.txt" 1 iconv \
    encipher --key "$KEY" -- iconv -f UTF-8 -t CP932
measure "encipher, ASCII UTF-8 vs iconv" 0.15 "$WORK/ascii.txt" 1 iconv \
    encipher --key "$KEY" -- iconv -f UTF-8 -t CP932
measure "encipher, 2 KB UTF-8 file vs cat" 2 "$WORK/small.txt" "$REPEAT" cat \
    encipher --key "$KEY" -- cat

# ---------------------------------------------------------------------------------------------
# Peak memory

peak_kb() {  # STDIN STDOUT COMMAND...
    local in=$1 out=$2
    shift 2
    /usr/bin/time -v -o "$WORK/time.txt" "$@" <"$in" >"$out"
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$WORK/time.txt"
}
size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1e6 }'; }
echo "Measuring peak memory over $(size_mb "$WORK/big.txt") MB ..."
mem_utf8=$(peak_kb /dev/null /dev/null "$CLI" encipher --key "$KEY" "$WORK/big.txt" --output "$WORK/big.cipher")
rm -f "$WORK/big.cipher"
mem_cp932=$(peak_kb "$WORK/big.txt" /dev/null "$CLI" decipher --key "$KEY" --encoding cp932)
for m in "$mem_utf8" "$mem_cp932"; do (( m < 64 * 1024 )) || missed=1; done

echo
echo "kakuren-cli performance ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg);"
echo "median CPU time per run; ratio = kakuren-cli's time / the other's, per round)"
printf '%s\n' "${report[@]}"
printf '%-34s %8s MB  %6.1f MB peak RSS (goal < 64 MB) %s\n' "memory, UTF-8, --output FILE" \
    "$(size_mb "$WORK/big.txt")" "$(awk -v k="$mem_utf8" 'BEGIN { print k / 1024 }')" \
    "$( ((mem_utf8 < 65536)) && echo PASS || echo MISS)"
printf '%-34s %8s MB  %6.1f MB peak RSS (goal < 64 MB) %s\n' "memory, cp932, standard output" \
    "$(size_mb "$WORK/big.txt")" "$(awk -v k="$mem_cp932" 'BEGIN { print k / 1024 }')" \
    "$( ((mem_cp932 < 65536)) && echo PASS || echo MISS)"
exit "$missed"
