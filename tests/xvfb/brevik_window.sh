#!/usr/bin/env bash
# Starts the built planner in a real X window under Xvfb, checks that its
# window appears captioned "Brevik" at its fixed size, photographs the screen
# (with the File menu open, too) and ends the program through File > Exit.
# Usage: brevik_window.sh PROGRAM_DIR ARTIFACT_DIR
set -euo pipefail

fail() { echo "brevik_window: $*" >&2; exit 1; }

if [ "${1:-}" != --inside ]; then
  [ $# -eq 2 ] || fail "usage: $0 PROGRAM_DIR ARTIFACT_DIR"
  bin=$(cd "$1" && pwd)
  mkdir -p "$2"
  artifacts=$(cd "$2" && pwd)
  for tool in xvfb-run xdotool import convert; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/bootstrap installs it)"
  done
  for file in brevik brevik-register libomblet.so Data.mdb; do
    [ -e "$bin/$file" ] || fail "$bin/$file has not been built"
  done

  # A home, settings, class registry and program folder of the test's own.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  export BREVIK_COM_REGISTRY=$work/registry BREVIK_PROGRAM_DIR=$work/program
  mkdir -p "$BREVIK_PROGRAM_DIR"
  cp "$bin/Data.mdb" "$BREVIK_PROGRAM_DIR/"
  "$bin/brevik-register" register "$bin/libomblet.so" >/dev/null
  export QT_QPA_PLATFORM=xcb

  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside "$bin" "$artifacts" "$work"
fi

bin=$2 artifacts=$3 work=$4
log=$artifacts/brevik-window.log
"$bin/brevik" >"$log" 2>&1 &
pid=$!

window=
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name '^Brevik$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its window showed: $(cat "$log")"
  sleep 0.1
done
[ -n "$window" ] || { kill "$pid"; fail "no window captioned Brevik appeared"; }
sleep 1   # let it paint

[ "$(xdotool getwindowname "$window")" = Brevik ] || fail "the caption is '$(xdotool getwindowname "$window")'"
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $WINDOW at $X,$Y, $WIDTH x $HEIGHT"
[ "$WIDTH" -eq 489 ] || fail "the window is $WIDTH pixels wide, not 489"
[ "$HEIGHT" -gt 616 ] && [ "$HEIGHT" -lt 680 ] || fail "the window is $HEIGHT pixels high: not 616 under a menu bar"

shot=$artifacts/brevik-window.png
import -window root "$shot"
echo "screenshot: $shot"
# The red status line must show: a blank or black window has no pure red in it.
red=$(convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -fill black +opaque 'rgb(255,0,0)' \
        -fill white -opaque 'rgb(255,0,0)' -format '%[fx:int(mean*w*h)]' info:)
[ "$red" -gt 100 ] || fail "the status line's red text does not show ($red red pixels)"

# File > Exit with the access keys; at start there is nothing to save, so the program ends.
xdotool windowfocus --sync "$window"
xdotool key alt+f
sleep 0.5
import -window root "$artifacts/brevik-file-menu.png"
xdotool key x
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  fail "File > Exit did not end the program"
fi
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$log")"
echo "closed through File > Exit"
