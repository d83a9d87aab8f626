# shellcheck shell=bash
# An X server for the tests that drive the window with real input (xdotool, xclip). Source this
# file, then call xvfb_start before the tests and xvfb_stop after them, from the same shell. A
# display that already answers (DISPLAY, or an Xvfb left on :99) is used as it is and left
# running, unless XP_XVFB_OWN=1 asks for a server of its own (the start-up benchmark, which
# nothing else should draw on); an Xvfb started here is stopped by xvfb_stop. Needs the
# packages xvfb and xdotool.

XP_XVFB_STARTED_PID=

_xvfb_answers() { DISPLAY=$1 xdotool getdisplaygeometry >/dev/null 2>&1; }

xvfb_start() {
    if [[ ${XP_XVFB_OWN:-} != 1 ]] && [[ -n ${DISPLAY:-} ]] && _xvfb_answers "$DISPLAY"; then
        echo "xvfb: using the display $DISPLAY" >&2
    elif [[ ${XP_XVFB_OWN:-} != 1 ]] && _xvfb_answers :99; then
        export DISPLAY=:99
        echo "xvfb: using the X server already on :99" >&2
    else
        local n=99
        while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
        XP_XVFB_STARTED_PID=$!
        export DISPLAY=":$n"
        local tries=100
        until _xvfb_answers "$DISPLAY"; do
            tries=$((tries - 1))
            if ((tries == 0)); then
                echo "xvfb: the X server on $DISPLAY did not come up" >&2
                xvfb_stop
                return 1
            fi
            sleep 0.1
        done
        echo "xvfb: started Xvfb on $DISPLAY (pid $XP_XVFB_STARTED_PID)" >&2
    fi
    # The real-input tests fail rather than skip when they find no X server.
    export XP_REQUIRE_X=1
}

xvfb_stop() {
    if [[ -n $XP_XVFB_STARTED_PID ]]; then
        kill "$XP_XVFB_STARTED_PID" 2>/dev/null || true
        wait "$XP_XVFB_STARTED_PID" 2>/dev/null || true
        XP_XVFB_STARTED_PID=
    fi
    return 0
}
