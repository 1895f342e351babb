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
# One cupsd serves every script of this machine that prints (several checkouts may test at once):
# each one that uses it leaves a mark in $_pelmora_cups_dir, and the last one to end stops the
# cupsd that one of them started. A cupsd started otherwise (by hand, or by the system) is left alone.
_pelmora_cups_dir=${TMPDIR:-/tmp}/pelmora-cupsd
cups_running() { lpstat -r 2>/dev/null | grep -q 'is running'; }

start_cups() {
    mkdir -p "$_pelmora_cups_dir" || return 1
    local lock
    exec {lock}>"$_pelmora_cups_dir/lock"
    flock "$lock"
    touch "$_pelmora_cups_dir/user.$$"
    _pelmora_cleanups+=("_pelmora_release_cups")
    if ! cups_running; then
        mkdir -p /run/cups
        # In a session of its own: an interrupt of this script must not stop it under another one.
        setsid /usr/sbin/cupsd -f </dev/null >/dev/null 2>&1 &
        echo $! >"$_pelmora_cups_dir/pid"
        for _ in $(seq 50); do
            cups_running && break
            sleep 0.1
        done
    fi
    flock -u "$lock"
    exec {lock}>&-
    if ! lpstat -p PDF >/dev/null 2>&1; then
        lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -o PageSize=A4 || return 1
    fi
    lpadmin -d PDF
}

_pelmora_release_cups() {
    local lock mark pid
    exec {lock}>"$_pelmora_cups_dir/lock"
    flock "$lock"
    rm -f "$_pelmora_cups_dir/user.$$"
    # Marks of scripts that ended without their clean-up (killed) don't count.
    for mark in "$_pelmora_cups_dir"/user.*; do
        [[ -e $mark ]] || continue
        kill -0 "${mark##*.}" 2>/dev/null || rm -f "$mark"
    done
    if ! compgen -G "$_pelmora_cups_dir/user.*" >/dev/null && [[ -s $_pelmora_cups_dir/pid ]]; then
        pid=$(<"$_pelmora_cups_dir/pid")
        if [[ $(cat "/proc/$pid/comm" 2>/dev/null) == cupsd ]]; then
            kill "$pid" 2>/dev/null
            for _ in $(seq 50); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
        fi
        rm -f "$_pelmora_cups_dir/pid"
    fi
    flock -u "$lock"
    exec {lock}>&-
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
