"""Chromium driven through the DevTools protocol over --remote-debugging-pipe: no packages beyond
Python's own. The browser reads commands on its file descriptor 3 and writes answers and events on
4, one JSON message each, separated by NUL bytes."""

import base64
import fcntl
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class ProtocolError(RuntimeError):
    pass


def find_chromium():
    """The browser: $CHROMIUM if set, else the first of the usual names on the PATH."""
    wanted = os.environ.get('CHROMIUM')
    if wanted:
        return wanted
    for name in ('chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable'):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """One headless Chromium with a fresh profile, ended by close()."""

    def __init__(self, executable=None, extra_args=()):
        executable = executable or find_chromium()
        if not executable:
            raise RuntimeError('no chromium found: install it (apt-get install chromium) or set CHROMIUM')
        self.profile = tempfile.mkdtemp(prefix='topkule-chromium-')
        args = [executable, '--headless=new', '--remote-debugging-pipe', '--user-data-dir=' + self.profile,
                '--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu', '--disable-quic',
                '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--disable-extensions', '--mute-audio',
                '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                '--disable-backgrounding-occluded-windows', '--hide-scrollbars', *extra_args]
        if os.geteuid() == 0:
            args.append('--no-sandbox')  # Chromium's sandbox refuses to run as root
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def pipes():
            # Moved above 4 first, so neither end is already 3 or 4 (dup2 onto itself would keep
            # the close-on-exec flag) nor overwritten by the other.
            high = [fcntl.fcntl(fd, fcntl.F_DUPFD, 10) for fd in (to_browser_r, from_browser_w)]
            os.dup2(high[0], 3)
            os.dup2(high[1], 4)
            for fd in high:
                os.close(fd)

        self._log = open(os.path.join(self.profile, 'chromium.log'), 'wb')
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log,
                                        preexec_fn=pipes, close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._lock = threading.Lock()
        self._answers = {}
        self._events = []  # (session, method, params)
        self._changed = threading.Condition(self._lock)
        self._listeners = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.call('Target.setDiscoverTargets', discover=True)

    def _read(self):
        buffer = b''
        while True:
            try:
                data = os.read(self._from_browser, 1 << 16)
            except OSError:
                data = b''
            if not data:
                with self._lock:
                    self._closed = True
                    self._changed.notify_all()
                return
            buffer += data
            while b'\0' in buffer:
                raw, buffer = buffer.split(b'\0', 1)
                message = json.loads(raw)
                with self._lock:
                    if 'id' in message:
                        self._answers[message['id']] = message
                    else:
                        event = (message.get('sessionId'), message['method'], message.get('params', {}))
                        for listener in self._listeners:
                            listener(*event)
                    self._changed.notify_all()

    _closed = False

    def call(self, method, session=None, timeout=60, **params):
        """Sends one command and waits for its answer; raises ProtocolError on an error answer."""
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {'id': ident, 'method': method, 'params': params}
        if session:
            message['sessionId'] = session
        os.write(self._to_browser, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._answers:
                left = deadline - time.monotonic()
                if self._closed or left <= 0:
                    raise ProtocolError('%s: no answer (%s)' % (method, 'browser gone' if self._closed else 'timeout'))
                self._changed.wait(left)
            answer = self._answers.pop(ident)
        if 'error' in answer:
            raise ProtocolError('%s: %s' % (method, answer['error'].get('message')))
        return answer.get('result', {})

    def listen(self, fn):
        """fn(session, method, params) for every event, on the reader's thread."""
        with self._lock:
            self._listeners.append(fn)

    def new_context(self):
        """A browser context of its own: its own storage, service workers and cache."""
        return self.call('Target.createBrowserContext')['browserContextId']

    def open(self, url='about:blank', context=None, width=540, height=960, scale=1, mobile=False):
        """A new tab, as a Page; touch is on, the screen is width x height CSS pixels at `scale`."""
        params = {'url': 'about:blank'}
        if context:
            params['browserContextId'] = context
        target = self.call('Target.createTarget', **params)['targetId']
        session = self.call('Target.attachToTarget', targetId=target, flatten=True)['sessionId']
        page = Page(self, target, session)
        page.setup(width, height, scale, mobile)
        if url != 'about:blank':
            page.goto(url)
        return page

    def close(self):
        try:
            self.call('Browser.close', timeout=10)
        except ProtocolError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        self._log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One tab: its console lines and uncaught exceptions are recorded as they come."""

    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session
        self.console = []  # (type, text)
        self.exceptions = []
        self._loaded = threading.Event()
        browser.listen(self._event)

    def _event(self, session, method, params):
        if session != self.session:
            return
        if method == 'Runtime.consoleAPICalled':
            text = ' '.join(str(a.get('value', a.get('description', ''))) for a in params.get('args', []))
            self.console.append((params.get('type'), text))
        elif method == 'Runtime.exceptionThrown':
            details = params.get('exceptionDetails', {})
            self.exceptions.append(details.get('exception', {}).get('description') or details.get('text'))
        elif method == 'Page.loadEventFired':
            self._loaded.set()

    def call(self, method, timeout=60, **params):
        return self.browser.call(method, session=self.session, timeout=timeout, **params)

    def setup(self, width, height, scale, mobile):
        self.call('Page.enable')
        self.call('Runtime.enable')
        self.call('Emulation.setDeviceMetricsOverride', width=width, height=height, deviceScaleFactor=scale,
                  mobile=mobile)
        self.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
        self.width, self.height = width, height

    def resize(self, width, height, scale=1, mobile=False):
        """The screen turned or the window resized: width x height CSS pixels from now on."""
        self.call('Emulation.setDeviceMetricsOverride', width=width, height=height, deviceScaleFactor=scale,
                  mobile=mobile)
        self.width, self.height = width, height

    def add_script(self, source):
        """Runs source in every document this tab loads from now on, before the page's own scripts."""
        self.call('Page.addScriptToEvaluateOnNewDocument', source=source)

    def goto(self, url):
        self._loaded.clear()
        self.call('Page.navigate', url=url)
        self._loaded.wait(60)

    def reload(self):
        self._loaded.clear()
        self.call('Page.reload', ignoreCache=False)
        self._loaded.wait(60)

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression (awaited when it is a promise)."""
        result = self.call('Runtime.evaluate', timeout=timeout, expression=expression, awaitPromise=True,
                           returnByValue=True)
        if 'exceptionDetails' in result:
            details = result['exceptionDetails']
            raise ProtocolError((details.get('exception') or {}).get('description') or details.get('text'))
        return result.get('result', {}).get('value')

    def wait_for(self, expression, timeout=30, interval=0.05):
        """Waits until the expression is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError('still false after %ss: %s' % (timeout, expression))
            time.sleep(interval)

    def touch(self, kind, points):
        """kind: touchStart, touchMove, touchEnd; points: [(id, x, y)] in CSS pixels, the fingers
        on the screen after the event (touchEnd: those still down)."""
        self.call('Input.dispatchTouchEvent', type=kind,
                  touchPoints=[{'id': i, 'x': x, 'y': y, 'radiusX': 4, 'radiusY': 4, 'force': 1} for i, x, y in points])

    def mouse(self, kind, x, y):
        """kind: mousePressed, mouseReleased, mouseMoved (left button)."""
        self.call('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left',
                  buttons=1 if kind != 'mouseReleased' else 0, clickCount=1)

    def key(self, kind, key, code, keycode):
        """kind: keyDown or keyUp."""
        self.call('Input.dispatchKeyEvent', type='rawKeyDown' if kind == 'keyDown' else 'keyUp', key=key, code=code,
                  windowsVirtualKeyCode=keycode, nativeVirtualKeyCode=keycode)

    def screenshot(self, path):
        data = self.call('Page.captureScreenshot', format='png')['data']
        raw = base64.b64decode(data)
        with open(path, 'wb') as f:
            f.write(raw)
        return raw

    def close(self):
        try:
            self.browser.call('Target.closeTarget', targetId=self.target, timeout=10)
        except ProtocolError:
            pass
