#!/usr/bin/env bash
# Takes a screenshot of the map view over the radar map of a made-up GTA3 installation
# (tools/make-demo-game.py: the demo map and 64 radar tiles cut from a made-up picture of the
# world; no file of the game): the editor runs in a virtual X display (Xvfb) with the folder on
# its command line, which opens the water map and shows the map view with the radar under it;
# the Select tool has a rectangle of cells selected.
# Usage: tools/screenshot-game.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/game-folder.png}"
source tools/editor-in-xvfb.sh
start_display 1024x768
python3 tools/make-demo-game.py "$work/game"
start_editor "$work/game"
map=$(xdotool search --sync --name '^Kelvarin Map' | head -n1)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$map")"
# The Select tool (S) drags out a rectangle of cells over the middle of the map.
xdotool windowfocus --sync "$map"
xdotool key s
xdotool mousemove $((X + WIDTH * 3 / 10)) $((Y + HEIGHT * 3 / 10)) mousedown 1
xdotool mousemove $((X + WIDTH * 4 / 10)) $((Y + HEIGHT * 4 / 10))
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) mouseup 1
# The pointer over the south-west of the island: the status bar names the cell and its world.
xdotool mousemove $((X + WIDTH / 3)) $((Y + HEIGHT * 6 / 10))
sleep 0.5
import -window "$map" "$out"
echo "wrote $out"
