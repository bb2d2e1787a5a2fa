#!/usr/bin/env bash
# Takes screenshots of the main window and the tool windows under Xvfb: screenshot.sh TEST_BINARY OUTPUT_DIR PLATFORM_PLUGIN_DIR
# Succeeds with a message, taking none, where Xvfb or Qt's xcb platform plugin is missing.
set -euo pipefail
binary=$1
out=$2
plugins=${3:-}
if ! command -v xvfb-run >/dev/null; then
  echo "screenshot skipped: xvfb-run is not installed"
  exit 0
fi
if [ -n "$plugins" ] && [ ! -e "$plugins/libqxcb.so" ]; then
  echo "screenshot skipped: Qt's xcb platform plugin is not installed"
  exit 0
fi
mkdir -p "$out"
SCRIVELMOOR_SCREENSHOT_DIR=$out QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" "$binary" --gtest_filter='RepFormScreenshot.*:ToolsScreenshot.*'
echo "screenshots written to $out"
