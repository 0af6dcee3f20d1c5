#!/usr/bin/env bash
# Installs what is needed, builds, copies the bundled demo project to a writable place
# and starts trawl on it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TRAWL_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

demo=$build/demo
if [ ! -f "$demo/Demo.TRW" ]; then
  mkdir -p "$demo/Demo.DIR"
  cp "$top"/demo/Demo.DIR/*.TPK "$demo/Demo.DIR/"
  printf '[TRAWL]\r\nVersion=1.1\r\nTitle=Demo\r\nDir=%s\r\n' "$demo/Demo.DIR" >"$demo/Demo.TRW"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the demo in batch mode (messages go to standard error)."
  exec "$build/bin/trawl" --batch "$demo/Demo.TRW"
fi
exec "$build/bin/trawl" "$demo/Demo.TRW"
