#!/usr/bin/env bash
# Starts the built planner in a real X window under Xvfb, checks that its
# window appears captioned "Brevik" at its fixed size, photographs the screen
# (with the File menu open, and with a tree shown), and ends the program
# through File > Exit, all with the keyboard; then starts it once more without
# a database, which must end it after a message, its window never shown.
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
  # A sanitizer build: what the X11 platform's system libraries keep is not ours to report.
  export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside "$bin" "$artifacts" "$work"
fi

bin=$2 artifacts=$3 work=$4
log=$artifacts/brevik-window.log
"$bin/brevik" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

window=
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name '^Brevik$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its window showed: $(cat "$log")"
  sleep 0.1
done
[ -n "$window" ] || fail "no window captioned Brevik appeared"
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
red=$(convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -fill black -fuzz 25% +opaque 'rgb(255,0,0)' \
        -fill white -opaque 'rgb(255,0,0)' -format '%[fx:int(mean*w*h)]' info:)
[ "$red" -gt 100 ] || fail "the status line's red text does not show ($red red pixels)"

# Prints the id of a shown window whose caption matches the whole pattern $1,
# waiting up to $2 tenths of a second; fails quietly when none shows.
find_window() {
  local id=
  for _ in $(seq 1 "$2"); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Presses the keys $2... on the main window until a window captioned $1 shows
# (a key can be lost while the machine is busy), and prints its id.
keys_until_window() {
  local pattern=$1 id=
  shift
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$window"
    for key in "$@"; do
      xdotool key "$key"
      sleep 0.4
    done
    id=$(find_window "$pattern" 40) && { echo "$id"; return 0; }
    xdotool key Escape
  done
  fail "no window captioned '$pattern' appeared after the keys $*"
}

# New Human through the File menu's access keys, named in the input box.
xdotool windowfocus --sync "$window"
xdotool key alt+f
sleep 0.5
import -window root "$artifacts/brevik-file-menu.png"
xdotool key Escape
dialog=$(keys_until_window 'Set Character Name' alt+f h)
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 Ada
xdotool key Return
find_window 'Brevik.*Ada' 50 >/dev/null || fail "the caption did not take the character's name: '$(xdotool getwindowname "$window")'"

# F7: the Magic Base tree, its skill buttons showing their pictures and the lines between them.
tree=$artifacts/brevik-tree.png
colours=0
for _ in 1 2 3; do
  xdotool windowfocus --sync "$window"
  xdotool key F7
  sleep 1
  import -window root "$tree"
  colours=$(convert "$tree" -crop "330x570+${X}+$((Y + HEIGHT - 616 + 4))" +repage -format '%k' info:)
  [ "$colours" -gt 500 ] && break
done
echo "screenshot: $tree"
[ "$colours" -gt 500 ] || fail "the tree area shows no pictures ($colours colours)"

# File > Exit; the new character is unsaved, so the program asks first: No ends it.
question=$(keys_until_window 'Save Changes\?' alt+f x)
xdotool windowfocus --sync "$question"
xdotool key n
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "File > Exit did not end the program"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$log")"
echo "closed through File > Exit"

# A program folder without Data.mdb: the program says so and ends with status
# 1, its window never shown.
mkdir -p "$work/empty"
BREVIK_PROGRAM_DIR=$work/empty "$bin/brevik" >>"$log" 2>&1 &
pid=$!
box=$(find_window 'Zeth Brevik' 100) || fail "no message about the missing database"
find_window Brevik 1 >/dev/null && fail "the window showed without its database"
import -window root "$artifacts/brevik-no-database.png"
xdotool windowfocus --sync "$box"
xdotool key Return
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the database message"
status=0
wait "$pid" || status=$?
[ "$status" -eq 1 ] || fail "without a database the program ended with status $status, not 1"
echo "without a database: the message, then status 1"
