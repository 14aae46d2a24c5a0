"""A copy of the built site served on 127.0.0.1, which a test may change (take the probe file away)
and stop and start again on the same port (the same origin, so the same storage). Its address
/stall accepts a request and never answers; the site counts those begun and those the browser has
since given up on (closed their connection)."""

import functools
import http.server
import io
import os
import select
import shutil
import socket
import tempfile
import threading


class _Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{'.wasm': 'application/wasm'})

    # A file that is not there answers 404 with no body at all: the game counts any body as online.
    error_message_format = ''

    def __init__(self, *args, site=None, **kwargs):
        self.site = site
        super().__init__(*args, **kwargs)

    def do_GET(self):
        if self.path.split('?')[0] != '/stall':
            return super().do_GET()
        self._stall()

    # As a host that serves the site's compressed copies does: NAME.br or NAME.gz in place of NAME
    # when the browser takes that encoding, with NAME's type.
    def send_head(self):
        path = self.translate_path(self.path)
        accepted = [e.split(';')[0].strip() for e in self.headers.get('Accept-Encoding', '').split(',')]
        for encoding, suffix in (('br', '.br'), ('gzip', '.gz')):
            if encoding in accepted and os.path.isfile(path) and os.path.isfile(path + suffix):
                with open(path + suffix, 'rb') as f:
                    body = f.read()
                self.send_response(200)
                self.send_header('Content-Type', self.guess_type(path))
                self.send_header('Content-Encoding', encoding)
                self.send_header('Content-Length', str(len(body)))
                self.send_header('Vary', 'Accept-Encoding')
                self.end_headers()
                return io.BytesIO(body)
        return super().send_head()

    def _stall(self):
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
