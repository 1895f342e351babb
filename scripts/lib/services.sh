# Services that the Windows tests and the demo need; sourced by scripts/test and scripts/demo.
# Each start_* is a no-op when the service is already there, and what it starts is stopped
# when the calling script exits.

_pelmora_cleanups=()
_pelmora_cleanup() {
    local i
    for ((i = ${#_pelmora_cleanups[@]} - 1; i >= 0; i--)); do eval "${_pelmora_cleanups[i]}"; done
}
trap _pelmora_cleanup EXIT

# start_xvfb [own]: a display for Wine. With "own", always a new one of the same size, even when
# DISPLAY is set: the tests then never depend on the screen of whoever runs them.
start_xvfb() {
    [[ -n "${DISPLAY:-}" && "${1:-}" != own ]] && return 0
    local n=90
    while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
    Xvfb :$n -screen 0 "${PELMORA_SCREEN:-1280x1024x24}" -nolisten tcp >/dev/null 2>&1 &
    local pid=$!
    export DISPLAY=:$n
    _pelmora_cleanups+=("kill $pid 2>/dev/null; wait $pid 2>/dev/null")
    for _ in $(seq 50); do
        [[ -e /tmp/.X11-unix/X$n ]] && return 0
        sleep 0.1
    done
    echo "Xvfb did not start on :$n" >&2
    return 1
}

# A CUPS queue "PDF" that turns every job into a PDF in ~/PDF: Wine sees it as its default printer.
cups_running() { lpstat -r 2>/dev/null | grep -q 'is running'; }

start_cups() {
    if ! cups_running; then
        mkdir -p /run/cups
        /usr/sbin/cupsd -f >/dev/null 2>&1 &
        local pid=$!
        _pelmora_cleanups+=("kill $pid 2>/dev/null; wait $pid 2>/dev/null")
        for _ in $(seq 50); do
            cups_running && break
            sleep 0.1
        done
    fi
    if ! lpstat -p PDF >/dev/null 2>&1; then
        lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -o PageSize=A4 || return 1
    fi
    lpadmin -d PDF
}

# Wine's background processes inherit the output of the first Wine program: start them now,
# detached, so that ctest and $(...) don't wait on them.
warm_wine() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    local prefix=${PELMORA_WINEPREFIX:-$root/build/${PELMORA_BUILD_TAG:-}wineprefix}
    "$root/scripts/wine" cmd /c exit </dev/null >/dev/null 2>&1
    WINEPREFIX=$prefix /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
    _pelmora_cleanups+=("WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null")
}
