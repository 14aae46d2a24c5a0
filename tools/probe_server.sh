# Sourced by tools/screenshots.sh and bench/run.sh: a local address for the connectivity probe, on
# 127.0.0.1 at a free port.
#
#   start_probe_server serve|hold DIR
#
# serve: the files of DIR, by their paths (the game is online where a file has a body); hold:
# connections are taken and never answered (the probe waits, so the program stays on the screen
# it started on). Sets PROBE (the address) and PROBE_SERVER_PID (for the caller's clean-up); the
# port is written to DIR/probe.port.
start_probe_server() {
  local mode="$1" dir="$2"
  python3 -u -c '
import functools, http.server, socket, sys
mode, folder = sys.argv[1], sys.argv[2]
if mode == "hold":
    server = socket.create_server(("127.0.0.1", 0), backlog=64)
    print(server.getsockname()[1], flush=True)
    held = []
    while True:
        held.append(server.accept()[0])
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
with http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder)) as s:
    print(s.server_address[1], flush=True)
    s.serve_forever()
' "$mode" "$dir" >"$dir/probe.port" &
  PROBE_SERVER_PID=$!
  for _ in $(seq 50); do [ -s "$dir/probe.port" ] && break; sleep 0.1; done
  PROBE="http://127.0.0.1:$(cat "$dir/probe.port")/"
}
