#!/usr/bin/env bash
# Takes a screenshot of the map view as a person would use it, and tries the new-lake workflow on
# the way: the editor runs in a virtual X display (Xvfb) and opens the demo map; level 13 (not
# used) gets the height 15.5 (Apply); Ctrl+M opens the map view; a made-up picture of the world
# (tools/make-demo-background.py) becomes its background; one brush stroke paints the lake the
# water map lacks; Ctrl+Z and Ctrl+Y take it back and do it again; Ctrl+S saves. The saved file
# is then checked with kelvarin-cli: level 13 is packed to level 08 at 15.5.
# Usage: tools/screenshot-map.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/map-view.png}"
cli="$PWD/build/src/kelvarin-cli"
[ -x "$cli" ] || { echo "build kelvarin-cli first (./test or cmake --build --preset default)"; exit 1; }
source tools/editor-in-xvfb.sh
start_display 1024x768
python3 tools/make-demo-background.py "$work/waterpro.dat" "$work/world.ppm"
convert "$work/world.ppm" -blur 0x1 "$work/world.png"
rm "$work/world.ppm"
start_editor
# Level 13 in the list (twelve rows down from level 01), its height typed and applied.
xdotool mousemove $((X + 2 + 188)) $((Y + menu + 2 + 26)) click 1
sleep 0.5
for _ in $(seq 12); do xdotool key Down; done
xdotool key Return
sleep 0.3
xdotool mousemove $((X + 2 + 163)) $((Y + menu + 2 + 66)) click --repeat 3 1
xdotool key ctrl+a
xdotool type 15.5
xdotool key Return
sleep 0.3

xdotool key --window "$main" ctrl+m
map=$(xdotool search --sync --name '^Kelvarin Map' | head -n1)
sleep 1
# The canvas: the white square (all dry land but the water) in the middle of the window.
read -r left top zoom < <(import -window "$map" -depth 8 ppm:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
header = data.split(b"\n", 3)
w, h = map(int, header[1].split()) if len(header[0].split()) == 1 else map(int, header[0].split()[1:3])
pixels = data[len(data) - 3 * w * h:]
white = lambda x, y: pixels[3 * (y * w + x):3 * (y * w + x) + 3] == b"\xff\xff\xff"
top = next(y for y in range(h) if white(w // 2, y) and white(w // 2, y + 8))
# The top row of the map is dry from side to side.
left = next(x for x in range(w) if white(x, top + 1))
right = left
while right + 1 < w and white(right + 1, top + 1):
    right += 1
print(left, top, (right - left + 1) // 128)')
eval "$(xdotool getwindowgeometry --shell "$map")"
cell() { echo "$((X + left + zoom * $1 + zoom / 2)) $((Y + top + zoom * $2 + zoom / 2))"; }

# Background...: the file dialog starts in the editor's folder, where world.png is the first row
# (the settings and kept changes are in hidden folders there).
xdotool mousemove $((X + 498)) $((Y + 14)) click 1
dialog=$(xdotool search --sync --name '^Background$' | head -n1)
sleep 0.7
eval "$(xdotool getwindowgeometry --shell --prefix D "$dialog")"
xdotool mousemove $((DX + 163)) $((DY + 70)) click --repeat 2 --delay 80 1
sleep 0.7
eval "$(xdotool getwindowgeometry --shell "$map")"
# Water opacity about 80 %, the brush, and one stroke over the lake of the background.
xdotool mousemove $((X + 788)) $((Y + 14)) mousedown 1 mousemove $((X + 778)) $((Y + 14)) \
    mousemove $((X + 768)) $((Y + 14)) mouseup 1
xdotool mousemove $((X + 70)) $((Y + 44)) click 1
first=1
while read -r cx cy; do
    # shellcheck disable=SC2046
    xdotool mousemove $(cell "$cx" "$cy")
    if [ "$first" = 1 ]; then xdotool mousedown 1; first=0; fi
done < <(python3 -c '
import math
def inside(x, y):
    dx, dy = x - 36, y - 56
    a = math.atan2(dy, dx)
    return dx * dx + dy * dy <= (6 + 1.2 * math.sin(3 * a) + 0.8 * math.cos(5 * a)) ** 2
flip = False
for y in range(46, 67, 2):
    row = [x for x in range(20, 55) if inside(x, y)]
    if row:
        for x in (reversed(row) if flip else row):
            print(x, y)
        flip = not flip')
xdotool mouseup 1
sleep 0.3
xdotool key ctrl+z
sleep 0.3
xdotool key ctrl+y
sleep 0.3
xdotool mousemove $(cell 37 55)   # the status bar describes a cell of the new lake
sleep 0.5
import -window "$map" "$out"
echo "wrote $out"

xdotool key ctrl+s
xdotool search --sync --name '^Save Water Map$' >/dev/null
sleep 0.5
xdotool key Return
sleep 1
# The lake was saved: level 08 (level 13 packed) holds the typed height.
"$cli" info "$work/waterpro.dat" | grep -E '^08 +15\.5 ' ||
    { echo "the saved map lacks level 08 at 15.5"; exit 1; }
