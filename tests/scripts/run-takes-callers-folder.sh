#!/usr/bin/env bash
# ./run starts the editor in the folder it was called from, so a relative FILE names the file
# there, whether ./run is called by an absolute or a relative path. KELVARIN_RUN_PRINT makes it
# say what it would start instead of installing, building and starting it.
set -euo pipefail
clone=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files" "$work/deep/er"
touch "$work/files/waterpro.dat" "$work/my map.dat"

failures=0
# check FROM SCRIPT ARG...: calls SCRIPT from the folder FROM with the arguments; each argument
# that is not an option must name an existing file from the printed folder.
check() {
    local from=$1 script=$2
    shift 2
    local printed folder command
    printed=$(cd "$from" && KELVARIN_RUN_PRINT=1 "$script" "$@")
    folder=$(sed -n 's/^folder: //p' <<<"$printed")
    command=$(sed -n 's/^exec: //p' <<<"$printed")
    eval "set -- $command"
    if [ "$folder" != "$from" ]; then
        echo "FAIL: from $from, ./run starts the editor in $folder"; failures=$((failures + 1))
    fi
    if [ "$1" != "$clone/build-run/src/kelvarin" ]; then
        echo "FAIL: ./run starts $1"; failures=$((failures + 1))
    fi
    shift
    for arg in "$@"; do
        case "$arg" in -*) continue ;; esac
        if ! (cd "$folder" && [ -e "$arg" ]); then
            echo "FAIL: from $from, \"$arg\" names no file"; failures=$((failures + 1))
        fi
    done
}

# The table: calling folder | how ./run is named | arguments
check "$work" "$clone/run" files/waterpro.dat
check "$work/deep/er" "$clone/run" ../../files/waterpro.dat
check "$work" "$clone/run" "my map.dat"
check "$work" "$clone/run" -- "$work/files/waterpro.dat"
check "$work" "$(realpath --relative-to="$work" "$clone")/run" files/waterpro.dat
check "$work/files" "$clone/run" -reverse waterpro.dat

[ "$failures" -eq 0 ] && echo "ok"
exit "$failures"
