#!/bin/sh
# Brings the site that the browser test loads up to date before it runs: the browser build that
# `make web` configured is built again (nothing is done when nothing changed), so the test never
# loads a site older than the sources. Fails, saying to run `make web`, where there is no such
# build, where it writes its site elsewhere, or where it fails.
#   web/test/site_fixture.sh WEB_BUILD_DIR SITE_DIR
set -u
web_build=${1:?usage: site_fixture.sh WEB_BUILD_DIR SITE_DIR}
site=${2:?usage: site_fixture.sh WEB_BUILD_DIR SITE_DIR}
cache=$web_build/CMakeCache.txt
if [ ! -f "$cache" ]; then
  echo "browser test: no browser build in $web_build: run make web"
  exit 1
fi
written=$(sed -n 's/^SCRIBO_SITE_DIR:[A-Z]*=//p' "$cache")
if [ "$(cd "$written" 2>/dev/null && pwd -P)" != "$(cd "$site" 2>/dev/null && pwd -P)" ]; then
  echo "browser test: $web_build writes its site to $written, the test loads $site: run make web"
  exit 1
fi
# Debian's Emscripten finds its JavaScript parser (node-acorn) there, whichever node runs it.
if ! NODE_PATH=/usr/share/nodejs cmake --build "$web_build" >"$web_build/site_fixture.log" 2>&1; then
  tail -n 30 "$web_build/site_fixture.log"
  echo "browser test: building the site in $web_build failed: run make web"
  exit 1
fi
echo "browser test: the site in $site is up to date"
