#!/usr/bin/env bash
# Start-up to first paint, whole processes on a real X server (an Xvfb of their own, the xcb
# platform): the main window on an empty settings file and on one with 10,000 products, against
# the baseline, a bare widget of the window's size with one label in the window's font. Prints
# mean wall and CPU times (hyperfine) and median peak RSS (/usr/bin/time), and the ratios to the
# baseline against the goal.
#
#   bench/startup.sh [BUILD_DIR]     (default build-bench; bench/run builds and calls this)
#
# ROUNDS (default 6) rounds of RUNS (default 10) runs of each program; the order of the
# programs rotates from round to round, so that drift on a busy machine hits them all alike.
# The bare widget without the label is shown for reference: the label's font is what the font
# system alone adds to it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
bin=$build/bench/startup
rounds=${ROUNDS:-6}
runs=${RUNS:-10}
for tool in hyperfine /usr/bin/time Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run bench/run" >&2; exit 1; }
done
for exe in startup_window startup_bare make_settings; do
    [ -x "$bin/$exe" ] || { echo "missing $bin/$exe: run bench/run" >&2; exit 1; }
done

work=$(mktemp -d /tmp/xiaopiao-startup.XXXXXX)
source scripts/xvfb.sh
trap 'xvfb_stop; rm -rf "$work"' EXIT
XP_XVFB_OWN=1 xvfb_start
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

: >"$work/empty.ini"
"$bin/make_settings" 10000 "$work/products.ini"
size=$("$bin/startup_window" --print-size "$work/empty.ini")

names=(window-empty window-10000 bare-text bare)
commands=(
    "$bin/startup_window $work/empty.ini"
    "$bin/startup_window $work/products.ini"
    "$bin/startup_bare $size --text"
    "$bin/startup_bare $size"
)
count=${#names[@]}

# Rounds of hyperfine with the order rotated; per program, the mean of its round means (wall,
# and user + system CPU time).
: >"$work/means"
for ((round = 0; round < rounds; round++)); do
    ordered=()
    for ((i = 0; i < count; i++)); do
        ordered+=("${commands[(i + round) % count]}")
    done
    hyperfine -N -w 2 -r "$runs" --export-csv "$work/round.csv" "${ordered[@]}" >/dev/null
    # command,mean,stddev,median,user,system,min,max
    tail -n +2 "$work/round.csv" | awk -F, -v OFS=, '{ print $1, $2, $5 + $6 }' >>"$work/means"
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
    means=$(awk -F, -v c="${commands[i]}" '$1 == c { s += $2; u += $3; n++ }
        END { print s / n, u / n }' "$work/means")
    echo "${names[i]} $means $(peak_kib "${commands[i]}")" >>"$work/table"
done

echo "window ${size}, Xvfb ($QT_QPA_PLATFORM), ${rounds} rounds x ${runs} runs each, $(nproc) CPUs,"\
     "load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
# Goal: the window on an empty settings file at most 1.2x the baseline in time and in memory.
awk -v goal=1.2 '
    { t[$1] = $2; c[$1] = $3; r[$1] = $4 }
    function verdict(ratio) { return (ratio <= goal ? "ok" : "MISSED") " (<=" goal ")" }
    function row(label, name, judged,    tr, cr, rr) {
        tr = t[name] / t["bare-text"]; cr = c[name] / c["bare-text"]; rr = r[name] / r["bare-text"]
        printf "%-26s %8.1f %6.2fx %-13s %8.1f %6.2fx %8.1f %6.2fx %s\n", label, t[name] * 1000,
               tr, judged ? verdict(tr) : "", c[name] * 1000, cr, r[name] / 1024, rr,
               judged ? verdict(rr) : ""
    }
    END {
        printf "%-26s %8s %7s %-13s %8s %7s %8s %7s %s\n", "program", "mean ms", "ratio", "goal",
               "CPU ms", "ratio", "RSS MiB", "ratio", "goal"
        row("bare + label (baseline)", "bare-text", 0)
        row("window, empty file", "window-empty", 1)
        row("window, 10,000 products", "window-10000", 0)
        row("bare widget (ref.)", "bare", 0)
    }' "$work/table"
