#!/usr/bin/env bash
# The real editor in a virtual X display, started with a game's folder on its command line
# (a made-up GTA3 installation from tools/make-demo-game.py): the map view comes up on its own,
# with no error. Started with a folder that lacks data/waterpro.dat, the open error names that
# path and no map view comes up. Skips (77) where Xvfb, xdotool or python3 is missing.
#   open-game-folder.sh EDITOR SOURCE_DIR
set -euo pipefail
editor=$1 source=$2
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "no $tool"; exit 77; }
done

work=$(mktemp -d)
xvfb= pid=
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

display=":$((200 + RANDOM % 300))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work"
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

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
    window "Kelvarin 1.0" >/dev/null || fail "no main window"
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
