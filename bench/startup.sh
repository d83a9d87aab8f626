#!/usr/bin/env bash
# Start-up to first paint, whole processes on the offscreen platform: the main window on an
# empty settings file and on one with 10,000 products, against a bare widget of the same size.
# Prints mean wall times (hyperfine) and median peak RSS (/usr/bin/time), and the ratios to the
# bare widget against the goals.
#
#   bench/startup.sh [BUILD_DIR]     (default build-bench; bench/run builds and calls this)
#
# ROUNDS (default 6) rounds of RUNS (default 10) runs of each program; the order of the
# programs rotates from round to round, so that drift on a busy machine hits them all alike.
# "bare + text" (a bare widget with one line in the window's font) is shown for reference only:
# it is what the font system alone adds to the bare widget.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
bin=$build/bench/startup
rounds=${ROUNDS:-6}
runs=${RUNS:-10}
for tool in hyperfine /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run bench/run" >&2; exit 1; }
done
for exe in startup_window startup_bare make_settings; do
    [ -x "$bin/$exe" ] || { echo "missing $bin/$exe: run bench/run" >&2; exit 1; }
done

work=$(mktemp -d /tmp/xiaopiao-startup.XXXXXX)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

: >"$work/empty.ini"
"$bin/make_settings" 10000 "$work/products.ini"
size=$("$bin/startup_window" --print-size "$work/empty.ini")

names=(window-empty window-10000 bare bare-text)
commands=(
    "$bin/startup_window $work/empty.ini"
    "$bin/startup_window $work/products.ini"
    "$bin/startup_bare $size"
    "$bin/startup_bare $size --text"
)
count=${#names[@]}

# Rounds of hyperfine with the order rotated; per program, the mean of its round means.
: >"$work/means"
for ((round = 0; round < rounds; round++)); do
    ordered=()
    for ((i = 0; i < count; i++)); do
        ordered+=("${commands[(i + round) % count]}")
    done
    hyperfine -N -w 2 -r "$runs" --export-csv "$work/round.csv" "${ordered[@]}" >/dev/null
    # command,mean,stddev,median,user,system,min,max
    tail -n +2 "$work/round.csv" | cut -d, -f1,2 >>"$work/means"
done

# peak_kib COMMAND: median peak RSS of five runs, in KiB.
peak_kib() {
    local i
    for i in 1 2 3 4 5; do
        # shellcheck disable=SC2086 # the command is split on purpose
        /usr/bin/time -f %M -o "$work/rss" $1 >/dev/null
        cat "$work/rss"
    done | sort -n | sed -n 3p
}

: >"$work/table"
for ((i = 0; i < count; i++)); do
    mean=$(awk -F, -v c="${commands[i]}" '$1 == c { s += $2; n++ } END { print s / n }' \
        "$work/means")
    echo "${names[i]} $mean $(peak_kib "${commands[i]}")" >>"$work/table"
done

echo "window ${size}, offscreen platform, ${rounds} rounds x ${runs} runs each, $(nproc) CPUs,"\
     "load average $(cut -d' ' -f1-3 /proc/loadavg)"
awk '
    { t[$1] = $2; r[$1] = $3 }
    function row(label, name, goal,    tr, rr) {
        tr = t[name] / t["bare"]; rr = r[name] / r["bare"]
        printf "%-24s %8.1f %6.2fx %-14s %8.1f %6.2fx %s\n", label, t[name] * 1000, tr,
               goal ? (tr <= goal ? "ok" : "MISSED") " (<=" goal ")" : "", r[name] / 1024, rr,
               goal ? (rr <= 1.25 ? "ok" : "MISSED") " (<=1.25)" : ""
    }
    END {
        printf "%-24s %8s %7s %-14s %8s %7s %s\n", "program", "mean ms", "ratio", "goal",
               "RSS MiB", "ratio", "goal"
        row("bare widget", "bare", 0)
        row("window, empty file", "window-empty", 1.15)
        row("window, 10,000 products", "window-10000", 1.5)
        row("bare + text (ref.)", "bare-text", 0)
    }' "$work/table"
