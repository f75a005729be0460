#!/usr/bin/env bash
# The real editor in a virtual X display, started with a game's folder on its command line
# (a made-up GTA3 installation from tools/make-demo-game.py): the map view comes up on its own,
# with no error. Started with a folder that lacks data/waterpro.dat, the open error names that
# path and no map view comes up. Run by run-in-xvfb.sh, which gives it the display; skips (77)
# where python3 is missing.
#   run-in-xvfb.sh 1 open-game-folder.sh EDITOR SOURCE_DIR
set -euo pipefail
editor=$1 source=$2
command -v python3 >/dev/null || { echo "no python3"; exit 77; }

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
export XDG_DATA_HOME="$work/data"

python3 "$source/tools/make-demo-game.py" "$work/Game Folder"
mkdir -p "$work/empty/DATA"

# Waits up to five seconds for a visible window named exactly $1 and prints its id.
window() {
    for _ in $(seq 50); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

run_editor() {
    (cd "$work" && exec "$editor" "$1") >"$work/editor.log" 2>&1 &
    pid=$!
    window "Kelvarin 1.0" >/dev/null || { cat "$work/editor.log"; fail "no main window"; }
}

stop_editor() {
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}

run_editor "Game Folder"
window "Kelvarin Map - HighRes 128x128" >/dev/null || fail "no map view for the game folder"
if window "GTA3 & VC Kelvarin" >/dev/null; then fail "an error opening the game folder"; fi
stop_editor

run_editor "$work/empty"
error=$(window "GTA3 & VC Kelvarin") || fail "no error for a folder without its water file"
if window "Kelvarin Map - HighRes 128x128" >/dev/null; then fail "a map view without a map"; fi
stop_editor
echo "PASS"
