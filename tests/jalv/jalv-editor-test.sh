#!/usr/bin/env bash
# The plug-in's editor inside a real LV2 host's window: jalv.gtk3 (GTK 3, the editor embedded
# through suil's X11 wrapper) under its own virtual display and a JACK server with the dummy
# driver, driven with xdotool as a user would:
#   - a knob dragged in the editor reaches the host (jalv's saved state holds the new value);
#   - a preset chosen from jalv's own Presets menu shows its name in the editor's preset box (the
#     box compared with the plug-in's own list stepped through in a second session, where the item
#     that looks the same must hold that preset's values), and the editor's Next button then shows
#     and loads the preset after it (jalv's saved states of both sessions);
#   - the host window resized smaller and larger: the editor follows both ways, keeps its aspect
#     and stops at its minimum; resized to other shapes (wide, tall): the editor fills it with no
#     black left and the canvas centred; the editor's own corner dragged inward and outward: the
#     editor and the host window follow.
# Sizes are read from the X windows and the screenshots of the editor's window.
# Usage: jalv-editor-test.sh <Corvane.lv2 folder> <CanvasLayout.h> <factory preset folder>
# CORVANE_SHOTS_DIR, when set, receives the screenshots.
set -uo pipefail
bundle=$(cd "$1" && pwd)
layout=$2
factory=$(cd "$3" && pwd)
uri="https://quenmark.com/plugins/corvane"
canvasWidth=1826
aspect=1.7937132
minimumWidth=664

if [ -z "${CORVANE_JALV_TEST_DISPLAY:-}" ]; then
  # A display of its own: no other test's windows or keyboard focus in the way.
  exec env CORVANE_JALV_TEST_DISPLAY=1 xvfb-run -a -s "-screen 0 2200x1500x24" "$0" "$@"
fi

work=$(mktemp -d)
pids=()
jack_pid=
cleanup() {
  # The JACK clients first, then the server: a server stopped while its clients die can die of a
  # broken pipe before it unregisters, and JACK keeps a machine-wide table of only 8 servers.
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log"; grep -v "dconf" "$log" | tail -n 20; }; done
  exit 1
}

# Polls a condition (a shell command) every 0.2 s for up to $1 seconds: waits long enough for a
# loaded machine, returns as soon as the condition holds.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  while [ "$SECONDS" -le "$deadline" ]; do
    eval "$*" && return 0
    sleep 0.2
  done
  return 1
}

rect_of() { # a CanvasLayout rectangle: x y width height
  grep -E "Rect $1\{" "$layout" | sed -E 's/.*\{([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)\}.*/\1 \2 \3 \4/'
}
read -r boxX boxY boxW boxH < <(rect_of presetSelector)
read -r nextX nextY nextW nextH < <(rect_of nextPresetButton)
read -r mixX mixY mixW mixH < <(rect_of mixSlider)
[ -n "$boxW" ] && [ -n "$nextW" ] && [ -n "$mixW" ] || fail "cannot read the canvas layout from $layout"

export JACK_DEFAULT_SERVER="corvane-jalv-gui-$$" JACK_NO_AUDIO_RESERVATION=1 GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export LV2_PATH=$(dirname "$bundle")
mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
# The factory presets where a per-user installation puts them, so the plug-in lists them.
mkdir -p "$XDG_DATA_HOME/Quenmark/Corvane/Factory Presets"
cp "$factory"/*.preset "$XDG_DATA_HOME/Quenmark/Corvane/Factory Presets/" || fail "no factory presets in $factory"
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
wait_for 60 'jack_lsp >/dev/null 2>&1' || fail "JACK did not start"

# --- the host's and the editor's windows --------------------------------------------------------
toplevel() { xdotool search --name "^Corvane" 2>/dev/null | head -n1; }
# The editor's window: the window inside the host's window that has no child windows of its own
# (toplevel > suil's socket > plug > the editor's window).
editor_window() {
  local window=$1 child
  for _ in 1 2 3 4 5 6; do
    child=$(xwininfo -children -id "$window" 2>/dev/null | sed -nE 's/^ +(0x[0-9a-f]+) .* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +.*/\1 \2/p' |
      awk '$2 > 50 {print $1; exit}')
    [ -z "$child" ] && break
    window=$child
  done
  echo "$window"
}
size_of() { xwininfo -id "$1" 2>/dev/null | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w, h}'; }
origin_of() { xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'; }
width_of() { size_of "$1" | cut -d' ' -f1; }
title() { xdotool getwindowname "$(toplevel)" 2>/dev/null; }

# Canvas coordinates to the screen, at the editor's current scale.
to_screen() {
  local editor=$1 cx=$2 cy=$3 ox oy w
  read -r ox oy < <(origin_of "$editor")
  w=$(width_of "$editor")
  echo $((ox + cx * w / canvasWidth)) $((oy + cy * w / canvasWidth))
}

screenshot() { import -window "$1" "$2" 2>/dev/null && [ -s "$2" ]; }
image_size() { identify -format '%w %h' "$1" 2>/dev/null; }
# The preset box of the editor's window, as it is drawn.
box_shot() {
  local editor=$1 out=$2 w
  w=$(width_of "$editor")
  import -window "$editor" -crop "$((boxW * w / canvasWidth))x$((boxH * w / canvasWidth))+$((boxX * w / canvasWidth))+$((boxY * w / canvasWidth))" +repage "$out" 2>/dev/null
}
same_image() { compare -metric AE "$1" "$2" null: >/dev/null 2>&1; }
# The same text in the box: no more than a few pixels differ (edges of glyphs drawn at other times).
same_box() {
  local differing
  differing=$(compare -metric AE -fuzz 20% "$1" "$2" null: 2>&1 >/dev/null)
  echo "boxes $(basename "$1") and $(basename "$2"): $differing pixels differ"
  [ "${differing%%.*}" -le 30 ] 2>/dev/null
}
keep_shot() { [ -n "${CORVANE_SHOTS_DIR:-}" ] && mkdir -p "$CORVANE_SHOTS_DIR" && cp "$@" "$CORVANE_SHOTS_DIR/"; return 0; }

start_jalv() { # name, extra jalv arguments...
  local name=$1
  shift
  export XDG_CONFIG_HOME="$work/config-$name"
  mkdir -p "$XDG_CONFIG_HOME"
  jalv.gtk3 --jack-name "corvane-$name" "$@" "$uri" >"$work/jalv-$name.log" 2>&1 &
  jalv_pid=$!
  pids+=($jalv_pid)
  wait_for 120 '[ -n "$(toplevel)" ]' || fail "jalv ($name) opened no window"
  top=$(toplevel)
  wait_for 60 'editor=$(editor_window "$top"); [ "$editor" != "$top" ] && [ "$(width_of "$editor")" -gt 400 ]' ||
    fail "jalv ($name) shows no editor"
  # The editor has drawn once the preset box stops changing.
  wait_for 60 'box_shot "$editor" "$work/a.png"; sleep 0.5; box_shot "$editor" "$work/b.png"; same_image "$work/a.png" "$work/b.png"' ||
    fail "the editor ($name) never settled"
}

stop_jalv() {
  kill "$jalv_pid" 2>/dev/null
  wait_for 60 '! kill -0 "$jalv_pid" 2>/dev/null' || kill -9 "$jalv_pid" 2>/dev/null
  wait_for 30 '[ -z "$(toplevel)" ]'
}

# Keys go to the host's window: the pointer leaves the editor (keys go to the window under the
# pointer inside the focused one).
focus_host() {
  xdotool mousemove 2150 1450
  xdotool windowfocus --sync "$top" >/dev/null 2>&1 || xdotool windowfocus "$top"
  sleep 0.3
}

# jalv's File > Save: the state (port values and the plug-in's state) into a new folder.
save_state() {
  local folder=$1 dialog
  focus_host
  xdotool key F10 && sleep 0.5 && xdotool key Down && sleep 0.3 && xdotool key Return
  wait_for 60 'dialog=$(xdotool search --name "^Save State" 2>/dev/null | head -n1); [ -n "$dialog" ]' ||
    fail "jalv's Save State dialog did not open"
  # The dialog takes typing once its name field has the focus; the folder's path typed there is
  # created when accepted.
  wait_for 30 'xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable'
  sleep 1
  xdotool windowfocus --sync "$dialog" >/dev/null 2>&1
  sleep 0.5
  xdotool type --delay 20 "$folder"
  sleep 0.5
  xdotool key Return
  wait_for 60 '[ -s "$folder/state.ttl" ] && [ -z "$(xdotool search --name "^Save State" 2>/dev/null)" ]' ||
    { import -window root "${CORVANE_SHOTS_DIR:-$work}/failed-save.png" 2>/dev/null; fail "jalv saved no state into $folder"; }
}
port_value() { # state.ttl, port symbol
  awk -v symbol="\"$2\"" '$1 == "lv2:symbol" && $2 == symbol {getline; print $2; exit}' "$1"
}
control_values() { # every parameter port of a saved state, one "symbol value" a line
  awk '$1 == "lv2:symbol" {symbol = $2; getline; if ($1 == "pset:value") print symbol, $2}' "$1" |
    grep -v -E '"(enabled|freeWheeling)"'
}

drag() { # from x y by dx dy, in steps, with the button held
  local x=$1 y=$2 dx=$3 dy=$4 steps=12 i
  xdotool mousemove "$x" "$y"
  sleep 0.2
  xdotool mousedown 1
  for i in $(seq 1 $steps); do
    xdotool mousemove $((x + dx * i / steps)) $((y + dy * i / steps))
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
}

click_canvas() { # editor, canvas x y
  local x y
  read -r x y < <(to_screen "$1" "$2" "$3")
  xdotool mousemove "$x" "$y" && sleep 0.2 && xdotool click 1
}

# Waits until the editor's window has the given width (within 2 pixels) and keeps it.
settles_at_width() {
  local expected=$1 seconds=${2:-60}
  wait_for "$seconds" 'w=$(width_of "$editor"); [ $((w - expected)) -le 2 ] && [ $((expected - w)) -le 2 ] && sleep 1 &&
    w=$(width_of "$editor") && [ $((w - expected)) -le 2 ] && [ $((expected - w)) -le 2 ]'
}
check_shot() { # name, expected width
  local file="$work/$1.png" w h
  screenshot "$editor" "$file" || fail "no screenshot of the editor ($1)"
  read -r w h < <(image_size "$file")
  echo "screenshot $1: ${w}x${h}"
  [ $((w - $2)) -le 2 ] && [ $(($2 - w)) -le 2 ] || fail "$1: the editor's window is ${w}x${h}, expected width $2"
  # The editor's window keeps the canvas's aspect ratio (the host's window is sized to it).
  awk -v w="$w" -v h="$h" -v a="$aspect" 'BEGIN {r = w / h; exit !(r > a - 0.02 && r < a + 0.02)}' ||
    fail "$1: the editor's window is ${w}x${h}, not at the aspect ratio $aspect"
  keep_shot "$file"
}

# === 1. The host's session: knob, host preset, Browse, sizes ====================================
start_jalv main
check_shot jalv-opened 1018
box_shot "$editor" "$work/box-opened.png"

# A knob dragged in the editor reaches the host.
read -r x y < <(to_screen "$editor" $((mixX + mixW / 2)) $((mixY + mixH / 2)))
drag "$x" "$y" 0 -120
save_state "$work/after-drag"
default_mix=$(awk '/lv2:symbol "Mix"/ {found = 1} found && /lv2:default/ {print $2; exit}' "$bundle/dsp.ttl")
dragged_mix=$(port_value "$work/after-drag/state.ttl" Mix)
echo "Mix: default $default_mix, after the drag $dragged_mix"
awk -v a="$dragged_mix" -v b="$default_mix" 'BEGIN {exit !(a > b + 0.05)}' ||
  fail "the knob drag did not reach jalv (Mix $dragged_mix, default $default_mix)"

# A preset from jalv's own Presets menu, through jalv's preset loading: its second one (the menu's
# order is not fixed), or the next if that is INITIALIZE, which the box shows at opening already.
preset=
for item in 4 5 6; do
  focus_host
  xdotool key F10 && sleep 0.5 && xdotool key Right && sleep 0.5
  for _ in $(seq 1 $item); do xdotool key Down && sleep 0.15; done
  xdotool key Return
  wait_for 60 'title | grep -q " - "' || fail "jalv loaded no preset from its menu (title: $(title))"
  preset=$(title | sed 's/^Corvane - //')
  [ "$preset" != "INITIALIZE" ] && break
done
echo "jalv loaded the preset \"$preset\""
# The box shows a new name, then stays.
wait_for 60 'box_shot "$editor" "$work/box-host.png"; ! same_image "$work/box-host.png" "$work/box-opened.png"' ||
  fail "the preset box kept its old name after jalv loaded \"$preset\""
sleep 1
box_shot "$editor" "$work/box-host.png"
screenshot "$editor" "$work/jalv-host-preset.png"
keep_shot "$work/jalv-host-preset.png"

# Browse steps on from the preset shown.
box_shot "$editor" "$work/before-next.png"
click_canvas "$editor" $((nextX + nextW / 2)) $((nextY + nextH / 2))
wait_for 60 'box_shot "$editor" "$work/box-next.png"; ! same_image "$work/box-next.png" "$work/before-next.png"' ||
  fail "the Next button changed nothing"
sleep 1
box_shot "$editor" "$work/box-next.png"
save_state "$work/after-next"

# The host's window resized: smaller, below the minimum, larger. The host's window is its menu
# bar above the editor.
read -r topWidth topHeight < <(size_of "$top")
read -r editorWidth editorHeight < <(size_of "$editor")
menu=$((topHeight - editorHeight))
resize_host_to() { xdotool windowsize "$top" "$1" $(($(awk -v w="$1" -v a="$aspect" 'BEGIN {printf "%d", w / a}') + menu)); }
resize_host_to 700
settles_at_width 700 || fail "the editor did not follow the host's window down to 700 wide (it is $(width_of "$editor"))"
check_shot jalv-host-700 700
resize_host_to 300
settles_at_width $minimumWidth || fail "the editor did not stop at its minimum width $minimumWidth (it is $(width_of "$editor"))"
check_shot jalv-host-minimum $minimumWidth
resize_host_to 1300
settles_at_width 1300 || fail "the editor did not follow the host's window up to 1300 wide (it is $(width_of "$editor"))"
check_shot jalv-host-1300 1300

# The host's window at shapes other than the canvas's: the editor fills it, the canvas centred at
# its aspect ratio with the panel's colour around it; no pixel is left to the framework's black.
# Dark pixels: no channel above 1.5 % (4 of 255). The panel's colour is about 25 of 255; the
# canvas's darkest parts (its rolled edge is 6) have such pixels too, so they are counted in the
# margins only.
dark_pixels() { # image, crop geometry
  convert "$1" -crop "$2" +repage -separate -evaluate-sequence max -threshold 1.5% -negate -format "%[fx:round(mean*w*h)]" info:
}
# The margins before and after the canvas along the middle row or column: from halfway into each
# expected margin (where the panel's colour must be: darker than 60 of 255, as GTK's own
# background is not) towards the canvas, up to the first pixel more than 4 levels from that colour.
margins_along() { # image, row|column, expected margin
  local file=$1 axis=$2 margin=$3 w h line
  read -r w h < <(image_size "$file")
  if [ "$axis" = row ]; then line="${w}x1+0+$((h / 2))"; else line="1x${h}+$((w / 2))+0"; fi
  convert "$file" -crop "$line" +repage -separate -evaluate-sequence max -depth 8 txt:- |
    awk -F'[,: ()]+' -v axis="$axis" -v margin="$margin" '
      NR > 1 {i = (axis == "row") ? $1 : $2; v[i] = $4; if (i + 1 > n) n = i + 1}
      END {
        from = int(margin / 2); to = n - 1 - from
        if (v[from] > 60 || v[to] > 60) {print -1, -1; exit}
        for (i = from; i < n && (v[i] - v[from]) ^ 2 <= 16; ++i) {}
        for (j = to; j >= 0 && (v[j] - v[to]) ^ 2 <= 16; --j) {}
        print i, n - 1 - j
      }'
}
off_shape() { # name, width and height of the host's area below its menu, the axis with room around the canvas
  local name=$1 w=$2 h=$3 axis=$4 file="$work/$1.png" margin strips dark=0 strip before after settled
  xdotool windowsize "$top" "$w" $((h + menu))
  # The editor's window takes the host's area up to the editor's maximum (its size hints), where
  # suil stops it and GTK paints its own background around it.
  wait_for 60 'settled=$(size_of "$editor"); [ "$(size_of "$top")" = "$w $((h + menu))" ] && sleep 1 &&
    [ "$(size_of "$editor")" = "$settled" ]' || fail "$name: the host's window did not take the size ${w}x$((h + menu))"
  screenshot "$top" "$work/whole.png" || fail "no screenshot of the host's window ($name)"
  convert "$work/whole.png" -crop "${w}x$h+0+$menu" +repage "$file"
  keep_shot "$file"
  # The canvas fills the other axis; the margin on each side is half of what is left.
  if [ "$axis" = row ]; then
    margin=$(awk -v w="$w" -v h="$h" -v a="$aspect" 'BEGIN {printf "%d", (w - h * a) / 2}')
    strips="$((margin - 3))x$h+0+0 $((margin - 3))x$h+$((w - margin + 3))+0"
  else
    margin=$(awk -v w="$w" -v h="$h" -v a="$aspect" 'BEGIN {printf "%d", (h - w / a) / 2}')
    strips="${w}x$((margin - 3))+0+0 ${w}x$((margin - 3))+0+$((h - margin + 3))"
  fi
  for strip in $strips; do dark=$((dark + $(dark_pixels "$file" "$strip"))); done
  read -r before after < <(margins_along "$file" "$axis" "$margin")
  echo "$name: the host's area ${w}x$h, the editor's window $settled; margins $before and $after along the middle $axis (expected $margin), $dark black pixels in them"
  [ "$dark" = 0 ] || fail "$name: $dark pixels around the canvas are left black"
  for m in "$before" "$after"; do
    [ $((m - margin)) -le 2 ] && [ $((margin - m)) -le 2 ] ||
      fail "$name: the canvas is not centred at its aspect ratio (margins $before and $after along the $axis, expected $margin)"
  done
}
off_shape jalv-host-wide 1600 600 row
off_shape jalv-host-tall 800 900 column
off_shape jalv-host-wide-within-limits 1400 500 row
resize_host_to 1300
settles_at_width 1300 || fail "the editor did not return to 1300 wide (it is $(width_of "$editor"))"

# The editor's own corner: inward, then outward; the host's window follows.
corner_drag() {
  local dx=$1 x y w h
  read -r x y < <(origin_of "$editor")
  read -r w h < <(size_of "$editor")
  drag $((x + w - 4)) $((y + h - 4)) "$dx" "$(awk -v d="$dx" -v a="$aspect" 'BEGIN {printf "%d", d / a}')"
}
corner_drag -400
wait_for 60 'w=$(width_of "$editor"); [ "$w" -lt 1000 ] && [ "$w" -gt 800 ] && sleep 1 && [ "$(width_of "$editor")" = "$w" ]' ||
  fail "the corner dragged inward did not shrink the editor (it is $(width_of "$editor") wide)"
shrunk=$(width_of "$editor")
wait_for 30 '[ "$(width_of "$top")" -le $((shrunk + 2)) ]' ||
  fail "the host's window ($(width_of "$top") wide) did not follow the editor shrunk to $shrunk"
check_shot jalv-corner-inward "$shrunk"
corner_drag 300
wait_for 60 'w=$(width_of "$editor"); [ "$w" -gt $((shrunk + 200)) ] && sleep 1 && [ "$(width_of "$editor")" = "$w" ]' ||
  fail "the corner dragged outward did not enlarge the editor (it is $(width_of "$editor") wide)"
grown=$(width_of "$editor")
wait_for 30 '[ "$(width_of "$top")" -ge $((grown - 2)) ]' ||
  fail "the host's window ($(width_of "$top") wide) did not follow the editor grown to $grown"
check_shot jalv-corner-outward "$grown"
stop_jalv

# === 2. The plug-in's own list, stepped through with its Next button in a fresh session ==========
# The item whose box looks like the box after jalv's load must be the preset jalv loaded (its
# values are that preset's), and Next from there must show and load what Next showed and loaded
# after jalv's load.
preset_uri=$(awk -v label="rdfs:label \"$preset\"" '/^<.*>$/ {subject = $0} index($0, label) {gsub(/[<>]/, "", subject); print subject; exit}' "$bundle/presets.ttl")
[ -n "$preset_uri" ] || fail "no preset \"$preset\" in the bundle's presets.ttl"
awk -v subject="<$preset_uri>" '$0 == subject {inside = 1; next} /^</ {inside = 0} inside' "$bundle/presets.ttl" >"$work/preset.ttl"
same_values() { # two files of "symbol value" lines
  awk 'NR == FNR {value[$1] = $2; next} !($1 in value) || (value[$1] - $2) ^ 2 > 1e-10 {bad = 1} END {exit bad}' "$1" "$2" &&
    [ "$(wc -l <"$1")" = "$(wc -l <"$2")" ]
}
start_jalv reference
found=
for step in $(seq 1 80); do
  box_shot "$editor" "$work/before-step.png"
  click_canvas "$editor" $((nextX + nextW / 2)) $((nextY + nextH / 2))
  wait_for 60 'box_shot "$editor" "$work/reference-box.png"; ! same_image "$work/reference-box.png" "$work/before-step.png"' ||
    fail "the Next button changed nothing (reference session)"
  sleep 0.5
  box_shot "$editor" "$work/reference-box.png"
  if same_box "$work/box-host.png" "$work/reference-box.png" >/dev/null; then
    found=$step
    break
  fi
done
keep_shot "$work/box-host.png" "$work/reference-box.png"
[ -n "$found" ] || fail "after jalv loaded \"$preset\" the preset box showed none of the plug-in's presets"
save_state "$work/reference-at-preset"
control_values "$work/reference-at-preset/state.ttl" >"$work/shown.values"
control_values "$work/preset.ttl" >"$work/preset.values"
same_values "$work/shown.values" "$work/preset.values" ||
  fail "after jalv loaded \"$preset\" the preset box showed another preset (item $found of the plug-in's list)"
echo "the box after jalv's load shows item $found of the plug-in's list, \"$preset\""
click_canvas "$editor" $((nextX + nextW / 2)) $((nextY + nextH / 2))
wait_for 60 'box_shot "$editor" "$work/reference-next.png"; ! same_image "$work/reference-next.png" "$work/reference-box.png"' ||
  fail "the Next button changed nothing (reference session)"
sleep 1
box_shot "$editor" "$work/reference-next.png"
save_state "$work/reference-after-next"
stop_jalv

keep_shot "$work/box-next.png" "$work/reference-next.png"
same_box "$work/box-next.png" "$work/reference-next.png" ||
  fail "Next after jalv's preset \"$preset\" showed another preset than Next from \"$preset\" does"
control_values "$work/after-next/state.ttl" >"$work/a.values"
control_values "$work/reference-after-next/state.ttl" >"$work/b.values"
same_values "$work/a.values" "$work/b.values" ||
  fail "Next after jalv's preset \"$preset\" loaded other values than Next from \"$preset\" does"
echo "jalv's GUI with the editor: knob, host preset, Browse and sizes as expected"
