#!/usr/bin/env bash
# The browser build in headless Chromium (tests/web/test_player.py): the
# page, the loading show, the show with its music, frames against the
# desktop's, Escape and EndShow. Usage: e2e_web_player.sh PLAYER TOOL; the
# browser build is found in $BRIM_WEB_BUILD. Frames land in
# $SCREENSHOT_DIR when it is set.
set -u
tool=$2
web=${BRIM_WEB_BUILD:-}
[ -f "$web/brimlight.wasm" ] || { echo "no browser build at $web (make web builds it)"; exit 1; }
exec python3 "$(dirname "$0")/web/test_player.py" "$web" "$tool" ${SCREENSHOT_DIR:+"$SCREENSHOT_DIR"}
