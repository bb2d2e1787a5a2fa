#!/usr/bin/env bash
# Under Xvfb with the openbox window manager: takes screenshots of the main window and the tool
# windows, and runs the tests of the windows' placement by their outer frame.
#   screenshot.sh TEST_BINARY OUTPUT_DIR PLATFORM_PLUGIN_DIR
# Succeeds with a message, running nothing, where Xvfb, openbox or Qt's xcb platform plugin is
# missing.
set -euo pipefail
binary=$1
out=$2
plugins=${3:-}
for tool in Xvfb openbox xdpyinfo xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshot skipped: $tool is not installed"
    exit 0
  fi
done
if [ -n "$plugins" ] && [ ! -e "$plugins/libqxcb.so" ]; then
  echo "screenshot skipped: Qt's xcb platform plugin is not installed"
  exit 0
fi
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number: Xvfb writes the one it took to the descriptor given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "screenshot skipped: Xvfb did not start"
  cat "$work/xvfb.log"
  exit 0
fi
export DISPLAY=":$(cat "$work/display")"
xdpyinfo >/dev/null

# openbox, with a home of its own; ready once it names itself on the root window.
HOME="$work" openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "screenshot skipped: openbox did not start"
  cat "$work/openbox.log"
  exit 0
fi

SCRIVELMOOR_SCREENSHOT_DIR=$out SCRIVELMOOR_WINDOW_MANAGER=openbox QT_QPA_PLATFORM=xcb \
  "$binary" --gtest_filter="${SCREENSHOT_FILTER:-RepFormScreenshot.*:ToolsScreenshot.*:WindowPlacement.*}"
echo "screenshots written to $out"
