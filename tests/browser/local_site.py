"""A copy of the built site served on 127.0.0.1, which a test may change (take the probe file away)
and stop and start again on the same port (the same origin, so the same storage). Its address
/stall accepts a request and never answers; the site counts those begun and those the browser has
since given up on (closed their connection)."""

import functools
import http.server
import os
import select
import shutil
import socket
import tempfile
import threading


class _Quiet(http.server.SimpleHTTPRequestHandler):
    # A file that is not there answers 404 with no body at all: the game counts any body as online.
    error_message_format = ''

    def __init__(self, *args, site=None, **kwargs):
        self.site = site
        super().__init__(*args, **kwargs)

    def do_GET(self):
        if self.path.split('?')[0] != '/stall':
            return super().do_GET()
        self.site.count('stalled')
        # Held until the browser closes the connection (or the site stops).
        while self.site.serving:
            readable, _, _ = select.select([self.connection], [], [], 0.05)
            if readable:
                try:
                    if not self.connection.recv(1, socket.MSG_PEEK):
                        break
                except OSError:
                    break
        self.site.count('given_up')
        self.close_connection = True

    def log_message(self, *args):
        pass


class Site:
    def __init__(self, built):
        self.dir = tempfile.mkdtemp(prefix='topkule-site-')
        shutil.copytree(built, self.dir, dirs_exist_ok=True)
        self.port = 0
        self._server = None
        self._lock = threading.Lock()
        self.counts = {'stalled': 0, 'given_up': 0}
        self.serving = False
        self.start()

    def count(self, what):
        with self._lock:
            self.counts[what] += 1

    @property
    def url(self):
        return 'http://127.0.0.1:%d/' % self.port

    def start(self):
        handler = functools.partial(_Quiet, directory=self.dir, site=self)
        self.serving = True
        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self._server = http.server.ThreadingHTTPServer(('127.0.0.1', self.port), handler)
        self._server.daemon_threads = True
        self.port = self._server.server_address[1]
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def stop(self):
        self.serving = False
        if self._server:
            self._server.shutdown()
            self._server.server_close()
            self._server = None

    def path(self, name):
        return os.path.join(self.dir, name)

    def hide(self, name):
        """Takes a file away (it answers 404 until shown again)."""
        os.rename(self.path(name), self.path(name) + '.hidden')

    def show(self, name):
        os.rename(self.path(name) + '.hidden', self.path(name))

    def close(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)
