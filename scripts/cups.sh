# shellcheck shell=bash
# CUPS for the printing tests: a local scheduler with a cups-pdf queue as the default printer.
# Source this file, then call cups_start before the tests and cups_stop after them, both from
# the same shell (not in a subshell or a pipeline: the started daemon's pid is kept in a
# variable). It installs nothing; the packages cups, cups-client, cups-bsd,
# printer-driver-cups-pdf and poppler-utils must be present. Works under `set -euo pipefail`.
#
# CUPS is told to keep each job's spooled file (/var/spool/cups/d<job id>-001, the PDF that Qt
# sends) so that the tests can read the printed text back.

XP_CUPS_QUEUE=${XP_CUPS_QUEUE:-xiaopiao-pdf}
XP_CUPS_PPD=${XP_CUPS_PPD:-lsb/usr/cups-pdf/CUPS-PDF_opt.ppd}
XP_CUPS_STARTED_PID=

_cups_log() { echo "cups: $*" >&2; }

_cups_running() {
    local status
    status=$(lpstat -r 2>/dev/null) || true
    [[ $status == *"scheduler is running"* ]]
}

# Waits up to $1 seconds for the scheduler to answer.
_cups_wait_running() {
    local tries=$(($1 * 10))
    while ((tries > 0)); do
        _cups_running && return 0
        tries=$((tries - 1))
        sleep 0.1
    done
    return 1
}

cups_start() {
    # A scheduler that answers is used as it is (a second one could not bind its socket).
    if _cups_running; then
        _cups_log "using the cupsd that is already running"
    else
        mkdir -p /run/cups
        # Detached from our output, so that a reader of it (a pipe, a CI log) is not kept
        # waiting by the daemon.
        cupsd -f </dev/null >/dev/null 2>&1 &
        XP_CUPS_STARTED_PID=$!
        # Ours to stop and start again: the restart test may do so.
        export XP_CUPS_RESTARTABLE=1
        _cups_log "started cupsd (pid $XP_CUPS_STARTED_PID)"
    fi
    if ! _cups_wait_running 30; then
        _cups_log "the scheduler did not come up"
        cups_stop
        return 1
    fi

    # Keep job files after printing. cupsctl rewrites cupsd.conf and the scheduler reloads
    # it in place, keeping its pid.
    local settings
    settings=$(cupsctl 2>/dev/null) || true
    if [[ $'\n'$settings$'\n' != *$'\nPreserveJobFiles=Yes\n'* ]]; then
        cupsctl PreserveJobFiles=Yes || { _cups_log "cannot set PreserveJobFiles"; return 1; }
        sleep 1
        _cups_wait_running 30 || { _cups_log "the scheduler did not come back"; return 1; }
    fi

    local drivers
    drivers=$(lpinfo -m 2>/dev/null) || true
    if [[ $'\n'$drivers != *$'\n'"$XP_CUPS_PPD "* ]]; then
        _cups_log "the cups-pdf driver $XP_CUPS_PPD is not installed"
        return 1
    fi
    if ! lpstat -p "$XP_CUPS_QUEUE" >/dev/null 2>&1; then
        lpadmin -p "$XP_CUPS_QUEUE" -E -v cups-pdf:/ -m "$XP_CUPS_PPD" 2>/dev/null \
            || { _cups_log "cannot create the queue $XP_CUPS_QUEUE"; return 1; }
    fi
    cupsenable "$XP_CUPS_QUEUE" 2>/dev/null || true
    cupsaccept "$XP_CUPS_QUEUE" 2>/dev/null || true
    lpadmin -d "$XP_CUPS_QUEUE" || { _cups_log "cannot make $XP_CUPS_QUEUE the default"; return 1; }
    _cups_log "default printer $XP_CUPS_QUEUE is ready"
}

# Stops the scheduler only if cups_start started it.
cups_stop() {
    if [[ -n $XP_CUPS_STARTED_PID ]]; then
        kill "$XP_CUPS_STARTED_PID" 2>/dev/null || true
        wait "$XP_CUPS_STARTED_PID" 2>/dev/null || true
        # A test may have stopped our scheduler and started another in its place; no other
        # cupsd ran when we started ours, so every one left is ours.
        pkill -x cupsd 2>/dev/null || true
        _cups_log "stopped cupsd (pid $XP_CUPS_STARTED_PID)"
        XP_CUPS_STARTED_PID=
        unset XP_CUPS_RESTARTABLE
    fi
    return 0
}
