#!/usr/bin/env bash
# The real editor in a virtual X display: a change, then SIGKILL a little over a second later;
# started again on the same file, it offers the kept change, Yes (the default button) restores
# it, and Save writes what the same change made by kelvarin-cli writes, keeping the original as
# waterpro.dat.orig. Skips (77) where Xvfb or xdotool is missing.
#   kill-and-restore.sh EDITOR CLI WATERFILE
set -euo pipefail
editor=$1 cli=$2 fixture=$3
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "no Xvfb or xdotool"; exit 77; }

work=$(mktemp -d)
xvfb= pid=
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    # Waited for as it ends: a server still ending removes its display's socket by name, which
    # may by then be a new server's.
    [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; } || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Xvfb picks a free display itself and writes its number once it accepts clients. It keeps
# going when its last client goes (-noreset): the editor started again right after the killed
# one would otherwise meet the server resetting and fail to connect.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work"
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

cp "$fixture" "$work/waterpro.dat"
cp "$fixture" "$work/original.dat"
"$cli" set-height "$work/original.dat" 1 7.5 -o "$work/expected.dat" >/dev/null
kept_folder="$work/data/Kelvarin/GTA3 & VC Kelvarin/recovery"

# Waits for a window named exactly $1 and prints its id.
window() {
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
    fail "no window \"$1\""
}

start_editor() {
    (cd "$work" && exec "$editor" waterpro.dat) >"$work/editor.log" 2>&1 &
    pid=$!
    main=$(window "Kelvarin 1.0")
    sleep 0.5
    xdotool windowfocus --sync "$main"
}

# The height field of the main window: client area inside a 2-pixel border below the menu bar.
start_editor
eval "$(xdotool getwindowgeometry --shell "$main")"
menu=$((HEIGHT - 202))
xdotool mousemove --window "$main" $((2 + 160)) $((menu + 2 + 66)) click --repeat 3 1
xdotool key ctrl+a
xdotool type "7.5"
xdotool key Return
# Kept a second after the change; a loaded machine may take a little longer to get there.
sleep 1
for _ in $(seq 40); do ls "$kept_folder"/*.recovery >/dev/null 2>&1 && break; sleep 0.1; done
ls "$kept_folder"/*.recovery >/dev/null 2>&1 || fail "no recovery file after the change"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=
cmp -s "$work/waterpro.dat" "$work/original.dat" || fail "the file changed before a save"

start_editor
question=$(window "GTA3 & VC Kelvarin")
xdotool windowfocus --sync "$question"
xdotool key Return # Yes, the default button
sleep 0.5
xdotool windowfocus --sync "$main"
xdotool key ctrl+s
save=$(window "Save Water Map")
xdotool windowfocus --sync "$save"
xdotool key Return # Yes
for _ in $(seq 50); do cmp -s "$work/waterpro.dat" "$work/original.dat" || break; sleep 0.1; done
sleep 0.3
cmp "$work/waterpro.dat" "$work/expected.dat" || fail "the saved file is not the restored change"
cmp "$work/waterpro.dat.orig" "$work/original.dat" || fail "the original was not kept"
! ls "$kept_folder"/*.recovery >/dev/null 2>&1 || fail "the recovery file stayed after Save"
echo "PASS"
