#!/usr/bin/env bash
# Takes a screenshot of the editor with the demo map loaded, as a person would see it: the
# editor runs in a virtual X display (Xvfb) and opens the map named on its command line, and
# the pointer rests over a lake of the 128x128 picture.
# Usage: tools/screenshot.sh [OUT.png] [--list] [--dark]
#   --list: with the level list dropped down
#   --dark: under a dark desktop theme. The palette comes the way a dark KDE colour scheme
#           reaches every Qt program: Qt's own KDE theme reads it from a kdeglobals file (here
#           a scheme of Breeze Dark's colours in a folder of its own); the editor reads nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screenshot-light.png
list=""
dark=""
for arg in "$@"; do
    case "$arg" in
    --list) list=1 ;;
    --dark) dark=1 ;;
    *) out="$arg" ;;
    esac
done
source tools/editor-in-xvfb.sh
start_display 640x480
if [ -n "$dark" ]; then
    mkdir -p "$work/config"
    cat >"$work/config/kdeglobals" <<'SCHEME'
[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252
[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
[Colors:View]
BackgroundNormal=35,38,41
ForegroundNormal=239,240,241
ForegroundLink=41,128,185
ForegroundVisited=127,140,141
[Colors:Window]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
SCHEME
    export QT_QPA_PLATFORMTHEME=kde KDE_SESSION_VERSION=5 XDG_CONFIG_HOME="$work/config"
fi
start_editor
# Over the 128x128 picture.
xdotool mousemove $((X + 2 + 85)) $((Y + menu + 2 + 40))
sleep 0.5
if [ -n "$list" ]; then
    xdotool click 1   # pick the level under the pointer
    xdotool mousemove $((X + 2 + 190)) $((Y + menu + 2 + 27)) click 1
    sleep 0.7
    import -window root -crop "$((WIDTH + 20))x$((HEIGHT + 60))+$X+$Y" "$out"
else
    import -window "$main" "$out"
fi
echo "wrote $out"
