#!/usr/bin/env bash
# Installs what is needed, builds, copies the bundled demo project to a writable place,
# starts the local demo search service, points the search modules at it and starts trawl
# on the project; the service is stopped when trawl ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TRAWL_BUILD_DIR:-$top/build}
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

demo=$build/demo
# The demo's own program directory: its settings file (which points the search modules
# at the demo service) and its search modules, so the demo never changes the settings of
# the build's own trawl. The Web Search module is copied when the build has it.
program=$demo/program
mkdir -p "$program"
cp -f "$build/bin/fulltext.QMX" "$program/fulltext.QMX"
if [ -f "$build/bin/websearch.QMX" ]; then
  cp -f "$build/bin/websearch.QMX" "$program/websearch.QMX"
fi
if [ ! -f "$demo/Demo.TRW" ]; then
  mkdir -p "$demo/Demo.DIR"
  cp "$top"/demo/Demo.DIR/*.TPK "$demo/Demo.DIR/"
  printf '[TRAWL]\r\nVersion=1.1\r\nTitle=Demo\r\nDir=%s\r\n' "$demo/Demo.DIR" >"$demo/Demo.TRW"
fi

# The demo search service: on port 8642 when it is free, else on any free port.
service=$build/bin/trawl-demo-service
corpus=$top/tools/demo-service/corpus.txt
# The service's port file: a private folder inside the demo's own directory, never a name
# in the shared temporary directory.
scratch=$(mktemp -d "$demo/service.XXXXXX")
service_pid=
stop_service() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap stop_service EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts the service on port $1 and waits until it listens; fails when it ends first.
start_service() {
  rm -f "$scratch/port"
  "$service" --port "$1" --port-file "$scratch/port" --corpus "$corpus" >>"$demo/demo-service.log" 2>&1 &
  service_pid=$!
  for _ in $(seq 1 200); do
    [ -s "$scratch/port" ] && return 0
    if ! kill -0 "$service_pid" 2>/dev/null; then
      wait "$service_pid" 2>/dev/null || true
      service_pid=
      return 1
    fi
    sleep 0.05
  done
  return 1
}
if ! start_service 8642; then
  echo "Port 8642 is taken: starting the demo search service on a free port."
  if ! start_service 0; then
    echo "The demo search service did not start; see $demo/demo-service.log" >&2
    exit 1
  fi
fi
port=$(cat "$scratch/port")
echo "Demo search service on 127.0.0.1:$port (log: $demo/demo-service.log)."

# Point the demo searches at the port in use (it can change from one start to the next).
# Their module needs no pointing: trawl loads the module their DLL= key names from its
# program directory, the demo's own.
for subject in "$demo"/Demo.DIR/*.TPK "$demo"/Demo.DIR/*.tpk; do
  [ -f "$subject" ] || continue
  sed -i -E -e "s/^Server=127\.0\.0\.1:[0-9]+(\r?)\$/Server=127.0.0.1:$port\1/" "$subject"
done

# The searches the modules make from now on ask the demo service too, written with CR LF
# line ends as trawl writes: key Server of section FullText, and the services of section
# WebSearch (the GET search and its Atom feed), written once and then only given the port.
settings=$program/trawl.INI
if [ ! -f "$settings" ]; then
  printf '[FullText]\r\nServer=127.0.0.1:%s\r\n' "$port" >"$settings"
else
  awk -v server="Server=127.0.0.1:$port" '
    function put() { print server "\r"; done = 1 }
    /^\[/ { if (in_section && !done) put(); in_section = (tolower($0) ~ /^\[fulltext\]\r?$/) }
    in_section && tolower($0) ~ /^server=/ { if (!done) put(); next }
    { print }
    END { if (in_section && !done) put(); else if (!done) { print "[FullText]\r"; put() } }
  ' "$settings" >"$settings.new" && mv "$settings.new" "$settings"
fi
if ! grep -qiE '^\[websearch\]' "$settings"; then
  printf '[WebSearch]\r\nServices=2\r\n' >>"$settings"
  printf 'Name1=Demo Search\r\nUrl1=http://127.0.0.1:%s/search?q=%%s\r\nRead1=page\r\nGeneral1=1\r\n' "$port" >>"$settings"
  printf 'E1_0=S/search?\r\nE1_1=S/about\r\n' >>"$settings"
  printf 'Name2=Demo Search news\r\nUrl2=http://127.0.0.1:%s/feed/atom?q=%%s\r\nRead2=feed\r\n' "$port" >>"$settings"
fi
sed -i -E -e "s#^(Url[0-9]+=http://127\.0\.0\.1:)[0-9]+/#\1$port/#" "$settings"

# The subscription list for File > Import Subscriptions..., its feeds on the port in use.
sed -e "s#//127\.0\.0\.1:8642/#//127.0.0.1:$port/#g" "$top/demo/Subscriptions.opml" >"$demo/Subscriptions.opml"

status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the demo in batch mode (messages go to standard error)."
  TRAWL_HOME=$program "$build/bin/trawl" --batch "$demo/Demo.TRW" || status=$?
else
  TRAWL_HOME=$program "$build/bin/trawl" "$demo/Demo.TRW" || status=$?
fi
exit "$status"
