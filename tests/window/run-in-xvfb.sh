#!/bin/sh
# Runs a test program on a virtual X display of its own at a scale factor, so that the pointer
# events it makes with xdotool come from a real X server: run-in-xvfb.sh FACTOR PROGRAM [ARGS].
# Exits with 77 (CTest's skip) when Xvfb or xdotool is missing.
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: skipped"
        exit 77
    fi
done
factor=$1
shift
work=$(mktemp -d)
# Xvfb picks a free display itself and writes its number once it accepts clients. It keeps
# going when its last client goes (-noreset): a program started again right after one that
# ended would otherwise meet the server resetting and fail to connect.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
# The server is waited for as it ends: one still ending removes its display's socket by name,
# which may by then be a new server's.
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start: skipped"
    exit 77
fi
DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$factor" \
    XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config" "$@"
