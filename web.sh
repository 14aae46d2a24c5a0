#!/usr/bin/env bash
# Installs what is missing, builds the browser version into build-web/ (the libraries once, from
# Debian's source packages) and serves it on this machine only, at the address it prints.
#
#   ./web.sh [PORT]          serve build-web/site/ on http://127.0.0.1:PORT/ (default 8080)
#   ./web.sh --build-only    build, do not serve
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
source "$ROOT/tools/web_setup.sh"

serve=1 port=8080
case "${1:-}" in
  --build-only) serve=0 ;;
  "") ;;
  *[!0-9]*) echo "web.sh: PORT is a number, or --build-only" >&2; exit 2 ;;
  *) port="$1" ;;
esac

install_missing "${WEB_PACKAGES[@]}"
web_deps
web_build
[ $serve -eq 1 ] || exit 0
echo "Topkule in the browser: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$ROOT/build-web/site"
