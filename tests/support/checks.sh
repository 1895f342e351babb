# shellcheck shell=bash
# What the tests written as shell scripts share; sourced by them.
#
#   check DESCRIPTION COMMAND...   runs one check: prints "ok: ..." or "FAILED: ..." and counts a
#                                  failure in check_failures
#   checks_done NAME               prints "NAME: N failed" and returns non-zero after any failure

check_failures=0

check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        check_failures=$((check_failures + 1))
    fi
}

checks_done() {
    echo "$1: $check_failures failed"
    ((check_failures == 0))
}
