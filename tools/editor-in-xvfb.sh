# Sourced by the screenshot scripts: the editor in a virtual X display (Xvfb) with the demo map.
#   start_display WxH   a display of that size, a work folder ($work) with the demo map in
#                       $work/waterpro.dat; both go away when the script ends
#   start_editor [FILE] the editor on that map (or on FILE: a water file or a game's folder, in
#                       $work or by its full path); sets $main (its window), $X $Y $WIDTH $HEIGHT
#                       (its geometry) and $menu (the menu bar's height above the client area)
editor="$PWD/build/src/kelvarin"
[ -x "$editor" ] || { echo "build the editor first (./test or cmake --build --preset default)"; exit 1; }
editor_pid=

start_display() {
    work=$(mktemp -d)
    local display=":$((90 + RANDOM % 100))"
    Xvfb "$display" -screen 0 "$1x24" >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $editor_pid $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
    export DISPLAY="$display"
    sleep 1
    python3 tools/make-demo-map.py "$work/waterpro.dat"
}

start_editor() {
    (cd "$work" && XDG_RUNTIME_DIR="$work" XDG_DATA_HOME="$work/.data" XDG_CONFIG_HOME="$work/.config" exec "$editor" "${1:-waterpro.dat}") \
        >/dev/null 2>&1 &
    editor_pid=$!
    main=$(xdotool search --sync --name '^Kelvarin 1.0$' | head -n1)
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool windowfocus --sync "$main"
    # The client area sits inside a 2-pixel border below the menu bar.
    menu=$((HEIGHT - 202))
}
