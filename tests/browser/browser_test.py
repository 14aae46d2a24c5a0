"""The browser build in a real headless Chromium: the page, touch, mouse and keys, the preference
store in IndexedDB, the probe through fetch, adverts and the demo player. Each test has a browser
context (its own storage) and a copy of the site on a port of its own.

    python3 tests/browser/browser_test.py [unittest options, e.g. InputTest]

The site served is build-web/site (TOPKULE_SITE chooses another); the browser is chromium on the
PATH (CHROMIUM chooses another).

Screenshots are left in build-web/browser-shots/ to look at."""

import json
import os
import sys
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402
from local_site import Site  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILT = os.environ.get('TOPKULE_SITE') or os.path.join(ROOT, 'build-web', 'site')
SHOTS = os.path.join(ROOT, 'build-web', 'browser-shots')
LOGICAL_W, LOGICAL_H = 540, 960

browser = None


def setUpModule():
    global browser
    os.makedirs(SHOTS, exist_ok=True)
    browser = Browser()


def tearDownModule():
    browser.close()


def png_pixels(data):
    """(width, height, rows of RGB(A) bytes) of an 8-bit RGB or RGBA PNG, as Chromium writes them."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    at, idat, width = 8, b'', 0
    while at < len(data):
        size = int.from_bytes(data[at:at + 4], 'big')
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + size]
        if kind == b'IHDR':
            width, height, depth, colour = int.from_bytes(body[:4], 'big'), int.from_bytes(body[4:8], 'big'), body[8], body[9]
            assert depth == 8 and colour in (2, 6), 'unexpected PNG format'
        elif kind == b'IDAT':
            idat += body
        at += 12 + size
    channels = 3 if colour == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


class Game:
    """One tab with the game: logical pixels of the 540 x 960 screen to CSS pixels of the page,
    taps and holds by touch, the state and scripts through window.topkule."""

    def __init__(self, page):
        self.page = page

    def ready(self):
        self.page.evaluate('topkule.ready', timeout=60)
        return self

    def state(self):
        return self.page.evaluate('topkule.state()')

    def run(self, script, timeout=60):
        self.page.evaluate('topkule.run(%s)' % json.dumps(script), timeout=timeout)

    def wait(self, condition, timeout=30):
        """Waits until condition(state) holds; returns that state."""
        deadline = time.monotonic() + timeout
        while True:
            s = self.state()
            if s and condition(s):
                return s
            if time.monotonic() > deadline:
                raise AssertionError('the game never got there; last state: %s' % json.dumps(
                    {k: s.get(k) for k in ('scene', 'frame', 'texts', 'ball', 'timeScale', 'log')} if s else None,
                    ensure_ascii=False)[:2000])
            time.sleep(0.05)

    def to_page(self, x, y):
        """A logical point to CSS pixels of the page, through the letterbox."""
        w, h = self.page.width, self.page.height
        scale = min(w / LOGICAL_W, h / LOGICAL_H)
        return (w - LOGICAL_W * scale) / 2 + x * scale, (h - LOGICAL_H * scale) / 2 + y * scale

    def centre(self, button, state=None):
        b = (state or self.state())['buttons'][button]
        return self.to_page(b['x'] + b['w'] / 2, b['y'] + b['h'] / 2)

    # Fingers on the screen. The protocol is given every finger still down with each event and
    # works out which changed; a touchEnd carries no fingers, so it lifts the last one only.
    def finger_down(self, finger, button):
        self.fingers = getattr(self, 'fingers', {})
        self.fingers[finger] = self.centre(button)
        self.page.touch('touchStart', [(f, x, y) for f, (x, y) in self.fingers.items()])

    def finger_up(self, finger):
        del self.fingers[finger]
        rest = [(f, x, y) for f, (x, y) in self.fingers.items()]
        self.page.touch('touchMove' if rest else 'touchEnd', rest)

    def tap(self, button, finger=1):
        self.finger_down(finger, button)
        self.frames(2)
        self.finger_up(finger)

    def click(self, button):
        x, y = self.centre(button)
        self.page.mouse('mouseMoved', x, y)
        self.page.mouse('mousePressed', x, y)
        self.frames(2)
        self.page.mouse('mouseReleased', x, y)

    def clock(self):
        """The page's clock in milliseconds: the game's time runs with it."""
        return self.page.evaluate('performance.now()')

    def frames(self, n):
        """Lets about n frames pass."""
        start = self.state()['frame']
        self.wait(lambda s: s['frame'] >= start + n)


# Writes a preference file into the browser's storage as a session of the game before would have
# left it (IDBFS's layout: one entry per path under the folder's name), from a page of the site.
SEED_PREFS = """
new Promise((resolve, reject) => {
  const open = indexedDB.open('/topkule', 21);
  open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const tx = open.result.transaction(['FILE_DATA'], 'readwrite');
    const files = tx.objectStore('FILE_DATA');
    const now = new Date();
    files.put({timestamp: now, mode: 0o40755}, '/topkule');
    files.put({timestamp: now, mode: 0o100644, contents: new TextEncoder().encode(%s)}, '/topkule/prefs.json');
    tx.oncomplete = () => { open.result.close(); resolve(true); };
    tx.onerror = () => reject(tx.error);
  };
})"""


def prefs_file(values):
    """The text of a preference file holding these integers."""
    return json.dumps({'format': 1, 'values': {k: {'int': v} for k, v in values.items()}}, ensure_ascii=False)


class BrowserTest(unittest.TestCase):
    width, height, scale = 540, 960, 1

    def setUp(self):
        self.site = Site(BUILT)
        self.context = browser.new_context()
        self.pages = []

    def tearDown(self):
        for page in self.pages:
            page.close()
        browser.call('Target.disposeBrowserContext', browserContextId=self.context)
        self.site.close()

    def open(self, query='', before=None, width=None, height=None, scale=None, mobile=False):
        """A new tab on the game, with `before` run ahead of every document's own scripts."""
        page = browser.open(context=self.context, width=width or self.width, height=height or self.height,
                            scale=scale or self.scale, mobile=mobile)
        self.pages.append(page)
        if before:
            page.add_script(before)
        page.goto(self.site.url + query)
        return Game(page)

    def seed_prefs(self, values):
        page = browser.open(context=self.context)
        page.goto(self.site.url + 'probe.txt')
        page.evaluate(SEED_PREFS % json.dumps(prefs_file(values)))
        page.close()

    def assertNoErrors(self, game):
        errors = [text for kind, text in game.page.console if kind in ('error', 'assert')]
        self.assertEqual(errors + game.page.exceptions, [])


class PageTest(BrowserTest):
    def test_menu_appears_full_screen_and_sharp(self):
        # A phone: 393 x 851 CSS pixels at three device pixels each.
        game = self.open('?seed=3', width=393, height=851, scale=3, mobile=True).ready()
        s = game.wait(lambda s: s['scene'] == 'anamenü' and 'Oynabutonu' in s['buttons'])
        page = game.page
        size = page.evaluate('[canvas.width, canvas.height, innerWidth, innerHeight, devicePixelRatio]')
        self.assertEqual(size, [393 * 3, 851 * 3, 393, 851, 3])
        shot = page.screenshot(os.path.join(SHOTS, 'menu-phone.png'))
        width, height, channels, rows = png_pixels(shot)
        self.assertEqual((width, height), (393 * 3, 851 * 3))
        # The play button is green where the state says it is; the bars above and below the
        # letterboxed screen are plain and dark.
        def pixel(x, y):
            return tuple(rows[int(y)][int(x) * channels:int(x) * channels + 3])
        x, y = game.centre('Oynabutonu', s)
        r, g, b = pixel(x * 3, y * 3)
        self.assertGreater(g, 150)
        self.assertLess(r, 120)
        bar_height = (851 - 960 * 393 / 540) / 2 * 3
        self.assertGreater(bar_height, 100)
        bars = {pixel(x, y) for x in range(0, width, 37) for y in (2, bar_height - 4, height - 3)}
        self.assertEqual(len(bars), 1)
        self.assertLess(sum(bars.pop()), 100)
        # Nothing on the page scrolls, zooms or selects under a finger: touch-action and the CSS
        # keep it so, while the viewport itself leaves zoom to those who need it.
        css = page.evaluate('[getComputedStyle(document.documentElement).touchAction,'
                            ' getComputedStyle(document.body).touchAction, getComputedStyle(canvas).touchAction,'
                            ' getComputedStyle(document.body).userSelect, getComputedStyle(document.body).overflow]')
        self.assertEqual(css, ['none', 'none', 'none', 'none', 'hidden'])
        viewport = page.evaluate('document.querySelector("meta[name=viewport]").content')
        self.assertNotIn('user-scalable=no', viewport)
        self.assertNotIn('maximum-scale', viewport)
        # The game came as the host's compressed copies, and the page offers the lean state.
        sizes = page.evaluate("performance.getEntriesByType('resource').filter((e) => e.name.endsWith('topkule.wasm'))"
                              ".map((e) => [e.encodedBodySize, e.decodedBodySize])")
        self.assertTrue(sizes and 0 < sizes[0][0] < sizes[0][1] * 0.4, sizes)
        full, lean = page.evaluate("[topkule.state(), topkule.state('view')]")
        self.assertEqual(lean['scene'], full['scene'])
        self.assertTrue(0 < len(lean['objects']) <= len(full['objects']))
        self.assertEqual({o['name'] for o in lean['objects']} - {o['name'] for o in full['objects']}, set())
        self.assertNoErrors(game)

    def test_a_page_that_cannot_run_says_why(self):
        cases = [
            ('no WebAssembly', 'delete window.WebAssembly;', 'no WebAssembly'),
            ('no WebGL', 'HTMLCanvasElement.prototype.getContext = function() { return null; };', 'WebGL'),
        ]
        for name, before, words in cases:
            with self.subTest(name):
                game = self.open(before=before)
                text = game.page.wait_for('document.getElementById("message").textContent')
                self.assertIn(words, text)
                self.assertTrue(game.page.evaluate('document.getElementById("retry").hidden'))
                self.assertIsNone(game.page.evaluate('window.Module && Module.calledRun || null'))

    def test_a_failed_download_offers_a_retry_that_starts_the_game(self):
        self.site.hide('topkule.wasm')
        game = self.open()
        text = game.page.wait_for('!document.getElementById("retry").hidden && document.getElementById("message").textContent')
        self.assertIn('could not be downloaded', text)
        self.site.show('topkule.wasm')
        game.page.evaluate('document.getElementById("retry").click()')
        game.ready()
        game.wait(lambda s: s['scene'] == 'anamenü')

    def test_scripts_run_as_from_a_file_one_after_another(self):
        game = self.open('?seed=1').ready()
        with self.assertRaisesRegex(Exception, 'script line 2'):
            game.run('wait 1\nclick')
        # Queued while the first still waits: the second starts once the first is done.
        game.page.evaluate("window.order = []; topkule.run('wait 30\\nclick Marketbutonu\\nwait 5')"
                           ".then(() => order.push(topkule.state().scene)); topkule.run('wait 1')"
                           ".then(() => order.push(topkule.state().scene)); true")
        game.page.wait_for('order.length == 2')
        self.assertEqual(game.page.evaluate('order'), ['market', 'market'])
        game.run('state /tmp/state.json\nshot /tmp/shot.png\nsleep 20\nwait 2')
        s = game.state()
        self.assertEqual(s['scene'], 'market')
        self.assertEqual(s['log'], [], 'the state and the shot were written')
        self.assertNoErrors(game)

    def test_the_address_parameters_are_the_options(self):
        # (The seed's way in shows in the next test: a bad one is refused as --seed.) A parameter
        # that is no option of a page is left out with one line, and the game starts all the same.
        game = self.open('?scene=market&ads=nofill&utm_source=mail&headless').ready()
        s = game.wait(lambda s: s['scene'] == 'market')
        self.assertEqual(s['ads']['fill'], 'nofill')
        lines = [text for kind, text in game.page.console if 'left out' in text]
        self.assertEqual(lines, ['topkule: left out of the address (not options of the game in a page): utm_source, headless'])
        self.assertNoErrors(game)

    def test_bad_options_in_the_address_are_reported(self):
        game = self.open('?seed=minus&scene=oyunsahnesi')
        text = game.page.wait_for('!document.getElementById("retry").hidden && document.getElementById("message").textContent')
        self.assertIn('--seed takes a whole number', text)


class InputTest(BrowserTest):
    # A phone's screen in portrait: the game letterboxed with bars above and below.
    PHONE = dict(width=393, height=851, scale=2, mobile=True)

    def test_play_opens_the_run_by_touch_and_by_mouse(self):
        for how, size in (('tap', {}), ('click', {}), ('tap', self.PHONE), ('click', self.PHONE)):
            with self.subTest(how, **size):
                game = self.open('?seed=1', **size).ready()
                game.wait(lambda s: s['scene'] == 'anamenü')
                getattr(game, how)('Oynabutonu')
                s = game.wait(lambda s: s['scene'] == 'oyunsahnesi')
                self.assertIn('ball', s)
                self.assertEqual(game.page.evaluate('[scrollX, scrollY, visualViewport.scale]'), [0, 0, 1])

    def test_a_window_resized_keeps_the_game_letterboxed_under_the_finger(self):
        # (A phone turned on its side says to turn it upright instead: PhoneTest.)
        game = self.open('?seed=1', width=412, height=915, scale=2, mobile=True).ready()
        game.wait(lambda s: s['scene'] == 'anamenü')
        game.page.resize(915, 700, scale=2, mobile=True)
        game.page.wait_for('canvas.width == 915 * 2 && canvas.height == 700 * 2')
        game.frames(5)
        game.tap('Oynabutonu')
        game.wait(lambda s: s['scene'] == 'oyunsahnesi')

    def test_hold_right_with_one_finger_and_tap_jump_with_another(self):
        # Side by side: the right finger kept down through the jump, and lifted just before it.
        # Only a finger still held keeps pushing the ball right after it lands. The game's time is
        # the page's clock (frames are measured), so the waits go by the clock and the ball, not
        # by frames, which a busy machine makes longer. To the right, the ball has the width of the
        # tower to roll in, so a finger lifted late still stops it short of the wall.
        def run(keep_holding):
            game = self.open('?seed=7&scene=oyunsahnesi').ready()
            start = game.wait(lambda s: 'ball' in s and s['frame'] > 30)['ball']
            game.finger_down(1, 'Sağagit')
            game.wait(lambda s: s['ball']['x'] > start['x'] + 0.4)
            if not keep_holding:
                game.finger_up(1)
            jumped = game.clock()
            game.tap('Zıplaa', finger=2)
            flight = []
            while game.clock() < jumped + 800:
                flight.append(game.state()['ball'])
            while game.clock() < jumped + 1500:
                time.sleep(0.02)
            landed = game.state()['ball']
            if keep_holding:
                game.finger_up(1)
            self.assertNoErrors(game)
            return start, max(flight, key=lambda b: b['y']), landed

        start, highest, landed = run(keep_holding=True)
        self.assertGreater(highest['y'], start['y'] + 0.3, 'the second finger made the ball jump')
        self.assertGreater(highest['vx'], 0)
        _, lifted_highest, lifted_landed = run(keep_holding=False)
        self.assertGreater(lifted_highest['y'], start['y'] + 0.3)
        self.assertGreater(landed['x'], lifted_landed['x'] + 0.4, 'the first finger held right all through')

    def test_pause_and_continue_by_touch_and_by_key(self):
        # On a phone: the pause button sits near the top bar, where a touch mapped through the
        # letterbox twice would miss it.
        game = self.open('?seed=2&scene=oyunsahnesi', **self.PHONE).ready()
        game.wait(lambda s: s['frame'] > 10)
        game.tap('Oyunudurdurvedeametbutonu')
        paused = game.wait(lambda s: s['timeScale'] == 0)
        game.frames(10)
        self.assertEqual(game.state()['ball'], paused['ball'], 'nothing moves while paused')
        game.tap('Oyunudurdurvedeametbutonu')
        game.wait(lambda s: s['timeScale'] == 1)
        game.page.key('keyDown', 'Escape', 'Escape', 27)
        game.page.key('keyUp', 'Escape', 'Escape', 27)
        game.wait(lambda s: s['timeScale'] == 0)

    def test_arrow_keys_roll_the_ball(self):
        game = self.open('?seed=4&scene=oyunsahnesi').ready()
        start = game.wait(lambda s: 'ball' in s and s['frame'] > 30)['ball']
        game.page.key('keyDown', 'ArrowRight', 'ArrowRight', 39)
        moved = game.wait(lambda s: s['ball']['x'] > start['x'] + 0.5)
        game.page.key('keyUp', 'ArrowRight', 'ArrowRight', 39)
        self.assertGreater(moved['ball']['vx'], 0)


class PhoneTest(BrowserTest):
    """What makes the page a phone's game: a run pauses when the page is hidden or left, a hit
    vibrates the phone, the game keeps out of the notch, says to turn the phone upright, offers to
    be installed and asks for its saves to be kept."""

    PHONE = dict(width=393, height=851, scale=2, mobile=True)
    # Records what the page asks of the phone's vibration and of the browser's storage.
    RECORD = """
        window.vibrations = [];
        Object.defineProperty(navigator, 'vibrate', {configurable: true, value: function(p) { vibrations.push(p); return true; }});
        window.persistAsked = 0;
        if (navigator.storage) {
          navigator.storage.persist = function() { persistAsked++; return Promise.resolve(false); };
          navigator.storage.persisted = function() { return Promise.resolve(false); };
        }
    """

    def paused(self, s):
        return s['timeScale'] == 0 and s['buttons']['Anamenüyedönbutonu']['active']

    def test_a_hidden_page_or_a_lost_focus_pauses_the_run_and_it_stays_paused(self):
        game = self.open('?seed=2&scene=oyunsahnesi', **self.PHONE).ready()
        game.wait(lambda s: s['frame'] > 20 and s['timeScale'] == 1)
        for how, leave, back in (
                ('focus', "window.dispatchEvent(new Event('blur'))", "window.dispatchEvent(new Event('focus'))"),
                ('hidden', "Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});"
                           "document.dispatchEvent(new Event('visibilitychange'))",
                 "Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'visible'});"
                 "document.dispatchEvent(new Event('visibilitychange'))")):
            with self.subTest(how):
                game.page.evaluate(leave)
                s = game.wait(self.paused)
                game.page.evaluate(back)
                game.frames(30)
                s = game.state()
                self.assertTrue(self.paused(s), 'still paused on return')
                ball = s['ball']
                game.frames(10)
                self.assertEqual(game.state()['ball'], ball, 'nothing moves')
                game.tap('Oyunudurdurvedeametbutonu')
                game.wait(lambda s: s['timeScale'] == 1)
        self.assertNoErrors(game)

    def test_a_hit_vibrates_the_phone_and_the_switch_beside_the_sounds_turns_it_off_for_good(self):
        game = self.open('?seed=5&scene=oyunsahnesi', before=self.RECORD, **self.PHONE).ready()
        game.wait(lambda s: s['frame'] > 20)
        self.assertTrue(game.state()['device']['canVibrate'])
        game.run('press Sağagit\nwait 50\nrelease Sağagit\nwait 5')
        game.wait(lambda s: s['prefs'].get('başlangıçhakkı') == 2)
        self.assertEqual(game.page.evaluate('vibrations'), [160])
        # Paused: the vibration switch stands beside the sound's, and turns it off.
        game.tap('Oyunudurdurvedeametbutonu')
        s = game.wait(self.paused)
        sound, vibration = s['buttons']['Sesbutonu'], s['buttons']['Titreşimbutonu']
        self.assertTrue(vibration['active'])
        self.assertAlmostEqual(vibration['y'], sound['y'])
        self.assertLess(abs(vibration['x'] - sound['x']), 100)
        saved = s['storage']['saved']
        game.tap('Titreşimbutonu')
        s = game.wait(lambda s: s['storage']['saved'] > saved and not s['storage']['saving'])
        self.assertFalse(s['device']['vibrationOn'])
        self.assertEqual(next(o['sprite'] for o in s['objects'] if o['name'] == 'Titreşimbutonu'), 'vibration-off')
        game.tap('Oyunudurdurvedeametbutonu')
        game.wait(lambda s: s['timeScale'] == 1)
        game.run('press Sağagit\nwait 50\nrelease Sağagit\nwait 5')
        game.wait(lambda s: s['prefs'].get('başlangıçhakkı') == 1)
        self.assertEqual(game.page.evaluate('vibrations'), [160], 'no vibration with the switch off')
        # Kept across a reload, on the menu's switch too.
        game.page.reload()
        game.ready()
        s = game.wait(lambda s: s['scene'] == 'oyunsahnesi' and s['frame'] > 5)
        self.assertFalse(s['device']['vibrationOn'])
        self.assertNoErrors(game)

    def test_without_a_vibration_there_is_no_switch(self):
        game = self.open('?seed=1', before="delete Navigator.prototype.vibrate;", **self.PHONE).ready()
        s = game.wait(lambda s: s['scene'] == 'anamenü' and 'Sesbutonu' in s['buttons'])
        self.assertFalse(s['device']['canVibrate'])
        self.assertNotIn('Titreşimbutonu', s['buttons'])
        game = self.open('?seed=1', **self.PHONE).ready()
        s = game.wait(lambda s: s['scene'] == 'anamenü' and 'Sesbutonu' in s['buttons'])
        self.assertTrue(s['buttons']['Titreşimbutonu']['active'])

    def test_the_game_keeps_inside_the_safe_area_of_a_notch(self):
        # A notch at the top and a home bar at the bottom, as env(safe-area-inset-*) gives them.
        notch = "document.addEventListener('DOMContentLoaded', () => { const r = document.documentElement.style;" \
                " r.setProperty('--inset-top', '47px'); r.setProperty('--inset-bottom', '34px'); });"
        game = self.open('?seed=1', before=notch, **self.PHONE).ready()
        s = game.wait(lambda s: s['scene'] == 'anamenü' and 'Oynabutonu' in s['buttons'])
        page = game.page
        rect = page.evaluate('(() => { const r = canvas.getBoundingClientRect(); return [r.top, r.height, canvas.height]; })()')
        self.assertEqual(rect, [47, 851 - 47 - 34, (851 - 47 - 34) * 2])
        css = page.evaluate('[...document.styleSheets].map(s => [...s.cssRules].map(r => r.cssText).join(" ")).join(" ")')
        self.assertIn('safe-area-inset-top', css)
        # A tap where the play button is drawn, inside the safe area, opens the run.
        height = 851 - 47 - 34
        scale = min(393 / 540, height / 960)
        b = s['buttons']['Oynabutonu']
        x = (393 - 540 * scale) / 2 + (b['x'] + b['w'] / 2) * scale
        y = 47 + (height - 960 * scale) / 2 + (b['y'] + b['h'] / 2) * scale
        page.touch('touchStart', [(1, x, y)])
        game.frames(2)
        page.touch('touchEnd', [])
        game.wait(lambda s: s['scene'] == 'oyunsahnesi')
        self.assertNoErrors(game)

    def test_a_phone_on_its_side_says_to_turn_it_upright_and_the_run_waits_paused(self):
        game = self.open('?seed=1&scene=oyunsahnesi', **self.PHONE).ready()
        game.wait(lambda s: s['frame'] > 20 and s['timeScale'] == 1)
        shown = 'getComputedStyle(document.getElementById("upright")).display != "none"'
        self.assertFalse(game.page.evaluate(shown))
        game.page.resize(851, 393, scale=2, mobile=True)
        game.page.wait_for(shown)
        self.assertIn('upright', game.page.evaluate('document.getElementById("upright").textContent'))
        game.wait(self.paused)
        game.page.screenshot(os.path.join(SHOTS, 'phone-sideways.png'))
        game.page.resize(393, 851, scale=2, mobile=True)
        game.page.wait_for('!(%s)' % shown)
        game.frames(20)
        self.assertTrue(self.paused(game.state()), 'upright again, the run waits for the player')
        # A window wider than high on a computer is no phone on its side: the game plays there.
        wide = self.open('?seed=1', width=1200, height=700).ready()
        wide.page.call('Emulation.setTouchEmulationEnabled', enabled=False)
        wide.page.call('Emulation.setEmulatedMedia', features=[{'name': 'pointer', 'value': 'fine'}])
        wide.wait(lambda s: s['scene'] == 'anamenü')
        self.assertFalse(wide.page.evaluate(shown))
        self.assertNoErrors(game)

    def test_the_menu_offers_to_install_the_game_when_the_browser_does(self):
        game = self.open('?seed=1', **self.PHONE).ready()
        s = game.wait(lambda s: s['scene'] == 'anamenü' and 'Kurbutonu' in s['buttons'])
        self.assertFalse(s['buttons']['Kurbutonu']['active'], 'no offer, no button')
        # What Chromium hands a page it would install (headless Chromium offers none by itself).
        game.page.evaluate("""(() => { window.prompted = 0;
            const offer = new Event('beforeinstallprompt', {cancelable: true});
            offer.prompt = () => { prompted++; return Promise.resolve(); };
            offer.userChoice = Promise.resolve({outcome: 'accepted', platform: 'web'});
            window.dispatchEvent(offer); return offer.defaultPrevented; })()""")
        s = game.wait(lambda s: s['buttons']['Kurbutonu']['active'])
        self.assertEqual(s['buttons']['Kurbutonu']['y'], s['buttons']['Çıkbutonu']['y'], 'at the foot of the menu')
        game.tap('Kurbutonu')
        game.page.wait_for('prompted == 1')
        game.wait(lambda s: not s['buttons']['Kurbutonu']['active'])
        self.assertEqual(game.state()['scene'], 'anamenü')
        self.assertNoErrors(game)

    def test_the_saves_are_asked_to_be_kept_once_there_is_something_to_lose(self):
        game = self.open('?seed=1', before=self.RECORD).ready()
        s = game.wait(lambda s: s['scene'] == 'anamenü')
        game.frames(30)
        self.assertEqual(game.page.evaluate('persistAsked'), 0, 'nothing to lose yet')
        self.assertFalse(game.state()['device']['keepSavesAsked'])
        game.page.close()
        self.pages.remove(game.page)
        self.seed_prefs({'altınıkaydet': 40})
        game = self.open('?seed=1', before=self.RECORD).ready()
        game.wait(lambda s: s['scene'] == 'anamenü' and s['device']['keepSavesAsked'])
        game.page.wait_for('persistAsked == 1')
        game.frames(30)
        self.assertEqual(game.page.evaluate('persistAsked'), 1, 'asked once')
        self.assertTrue([text for kind, text in game.page.console if 'short of space' in text])
        self.assertNoErrors(game)


class StorageTest(BrowserTest):
    def test_a_skin_bought_with_seeded_coins_is_owned_and_selected_after_a_reload(self):
        self.seed_prefs({'altınıkaydet': 5000})
        game = self.open('?scene=market').ready()
        s = game.wait(lambda s: s['prefs'].get('altınıkaydet') == 5000 and 'satınalbuton1' in s['buttons'])
        saved = s['storage']['saved']
        game.tap('satınalbuton1')
        s = game.wait(lambda s: s['prefs'].get('top1alındı') == 1)
        paid = s['prefs']['altınıkaydet']
        self.assertLess(paid, 5000)
        # The purchase is flushed at once; the selection only when the page goes away.
        game.wait(lambda s: s['storage']['saved'] > saved and not s['storage']['saving'])
        game.tap('Top1değişim')
        game.wait(lambda s: s['prefs'].get('topdeğişti') == 1)
        game.page.reload()
        game.ready()
        s = game.wait(lambda s: s['scene'] == 'market')
        self.assertEqual((s['prefs'].get('top1alındı'), s['prefs'].get('topdeğişti'), s['prefs'].get('altınıkaydet')),
                         (1, 1, paid))
        self.assertEqual(s['storage']['backend'], 'indexeddb')
        self.assertNoErrors(game)

    def test_what_a_save_reported_done_survives_a_closed_tab(self):
        self.seed_prefs({'altınıkaydet': 300})
        game = self.open('?scene=market').ready()
        saved = game.wait(lambda s: 'satınalbuton1' in s['buttons'])['storage']['saved']
        game.tap('satınalbuton1')
        game.wait(lambda s: s['storage']['saved'] > saved and not s['storage']['saving'])
        game.page.close()
        s = self.open('?scene=market').ready().wait(lambda s: s['scene'] == 'market')
        self.assertEqual((s['prefs'].get('top1alındı'), s['prefs'].get('altınıkaydet')), (1, 200))

    def test_a_tab_closed_while_a_purchase_is_saved_keeps_the_old_values_or_the_new(self):
        self.seed_prefs({'altınıkaydet': 1000})
        before, after = (None, 1000), (1, 900)
        seen = set()
        for delay in (0, 0.005, 0.02, 0.08):
            game = self.open('?scene=market').ready()
            s = game.wait(lambda s: 'satınalbuton1' in s['buttons'] or 'satınalbuton2' in s['buttons'])
            if 'satınalbuton1' not in s['buttons'] or not s['buttons']['satınalbuton1']['active']:
                break  # bought in an earlier round: nothing left to interrupt
            game.finger_down(1, 'satınalbuton1')
            game.finger_up(1)
            time.sleep(delay)
            game.page.close()
            s = self.open('?scene=market').ready().wait(lambda s: s['scene'] == 'market')
            got = (s['prefs'].get('top1alındı'), s['prefs'].get('altınıkaydet'))
            self.assertIn(got, (before, after), 'delay %s' % delay)
            self.assertFalse([line for line in s['log'] if 'damaged' in line])
            seen.add(got)
        self.assertTrue(seen)

    def test_a_broken_storage_runs_the_game_from_memory_with_one_line(self):
        cases = [
            ('private browsing', """indexedDB.open = function() {
                 throw new DOMException('The user denied permission to access the database.', 'SecurityError'); };"""),
            ('no IndexedDB', "Object.defineProperty(window, 'indexedDB', {value: undefined});"),
            ('quota exceeded', """IDBObjectStore.prototype.put = function() {
                 throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };"""),
        ]
        for name, breakage in cases:
            with self.subTest(name):
                self.seed_prefs({'altınıkaydet': 1000})
                game = self.open('?scene=market', before=breakage).ready()
                s = game.wait(lambda s: 'satınalbuton1' in s['buttons'])
                if s['prefs'].get('altınıkaydet') == 1000:
                    # The file could be read: the purchase's saves fail; the second says nothing more.
                    game.tap('satınalbuton1')
                    game.wait(lambda s: s['prefs'].get('top1alındı') == 1)
                    game.tap('satınalbuton2')
                    s = game.wait(lambda s: s['prefs'].get('top2alındı') == 2 and not s['storage']['saving'])
                    self.assertEqual(s['prefs']['altınıkaydet'], 700, 'the coins are spent in memory')
                s = game.wait(lambda s: s['storage']['backend'] == 'memory')
                game.click('Markettençık')
                game.wait(lambda s: s['scene'] == 'anamenü')
                lines = [text for kind, text in game.page.console if 'storage' in text]
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("the browser's storage cannot be used", lines[0])
                self.assertNoErrors(game)
                game.page.close()
                self.pages.remove(game.page)
                browser.call('Target.disposeBrowserContext', browserContextId=self.context)
                self.context = browser.new_context()


    def test_a_second_tab_plays_without_saving_and_says_so_once(self):
        self.seed_prefs({'altınıkaydet': 1000})
        first = self.open('?scene=market').ready()
        first.wait(lambda s: 'satınalbuton1' in s['buttons'])
        second = self.open('?scene=market').ready()
        s = second.wait(lambda s: 'satınalbuton1' in s['buttons'])
        self.assertEqual(s['storage']['backend'], 'read-only')
        self.assertEqual(s['prefs'].get('altınıkaydet'), 1000, 'it reads what the first has saved')
        # The second tab buys two skins in memory; the first buys one and saves it. (A tab takes
        # touches while it is the one in front.)
        second.tap('satınalbuton1')
        second.wait(lambda s: s['prefs'].get('top1alındı') == 1)
        second.tap('satınalbuton2')
        second.wait(lambda s: s['prefs'].get('top2alındı') == 2)
        saved = first.state()['storage']['saved']
        first.page.call('Page.bringToFront')
        first.tap('satınalbuton1')
        first.wait(lambda s: s['storage']['saved'] > saved and not s['storage']['saving'])
        self.assertEqual(first.state()['storage']['backend'], 'indexeddb')
        lines = [text for kind, text in second.page.console if 'another tab' in text]
        self.assertEqual(len(lines), 1, lines)
        self.assertEqual([text for kind, text in first.page.console if 'another tab' in text], [])
        for game in (first, second):
            game.page.close()
            self.pages.remove(game.page)
        s = self.open('?scene=market').ready().wait(lambda s: s['scene'] == 'market')
        self.assertEqual((s['prefs'].get('top1alındı'), s['prefs'].get('top2alındı'), s['prefs'].get('altınıkaydet')),
                         (1, None, 900))
        self.assertEqual(s['storage']['backend'], 'indexeddb', 'the lock went with the tabs')


class SoundTest(BrowserTest):
    def audio(self, game):
        return game.page.evaluate("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")

    def switch(self, state):
        return next(o['sprite'] for o in state['objects'] if o['name'] == 'Sesbutonu')

    def test_sound_waits_for_a_gesture_and_its_switch_is_kept_across_a_reload(self):
        game = self.open('?seed=1').ready()
        s = game.wait(lambda s: s['scene'] == 'anamenü' and 'Sesbutonu' in s['buttons'])
        game.frames(30)
        self.assertEqual(self.audio(game), 'none', 'nothing is made to sound before the player touches the page')
        self.assertEqual(self.switch(s), 'sound-on')
        saved = s['storage']['saved']
        game.tap('Sesbutonu')
        game.page.wait_for("Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state == 'running'")
        heard = game.page.evaluate('Module.SDL2.audioContext.currentTime')
        game.page.wait_for('Module.SDL2.audioContext.currentTime > %f + 0.2' % heard)
        # The switch's file beside the preferences is saved into the browser's storage at once.
        s = game.wait(lambda s: self.switch(s) == 'sound-off' and s['storage']['saved'] > saved and
                      not s['storage']['saving'])
        game.page.reload()
        game.ready()
        s = game.wait(lambda s: s['scene'] == 'anamenü' and 'Sesbutonu' in s['buttons'])
        self.assertEqual(self.switch(s), 'sound-off')
        self.assertEqual(s['sounds'], [], 'no music while sound is off')
        game.tap('Sesbutonu')
        heard = []
        game.wait(lambda s: heard.extend(x['name'] for x in s['sounds']) or 'tap' in heard)
        self.assertIn('music:menu', heard)
        self.assertNoErrors(game)


class ConnectionTest(BrowserTest):
    OFFLINE = "Failed to connect to network"

    def connection_screen(self, game):
        return game.wait(lambda s: s['scene'] == 'girişinternetkontrolü' and s['texts'].get('mesaj') == self.OFFLINE)

    def test_without_the_probe_file_the_connection_screen_shows_and_a_retry_with_it_opens_the_menu(self):
        self.site.hide('probe.txt')
        game = self.open().ready()
        self.connection_screen(game)
        game.tap('kontrolbutonu')
        game.frames(30)
        self.assertEqual(game.state()['scene'], 'girişinternetkontrolü', 'still no answer')
        self.site.show('probe.txt')
        game.tap('kontrolbutonu')
        game.wait(lambda s: s['scene'] == 'anamenü')
        self.assertNoErrors(game)

    def test_the_probe_address_comes_from_the_page_address(self):
        # By the option's name or the beginning of it that names no other.
        for name in ('probe', 'probe-url'):
            with self.subTest(name):
                game = self.open('?%s=elsewhere-%s.txt' % (name, name)).ready()
                self.connection_screen(game)
                with open(self.site.path('elsewhere-%s.txt' % name), 'w') as f:
                    f.write('here')
                game.tap('kontrolbutonu')
                game.wait(lambda s: s['scene'] == 'anamenü')

    def test_a_probe_left_behind_closes_its_connection_and_one_never_answered_gives_up(self):
        # The site's /stall takes each request and never answers. The menu has one probe out at a
        # time (its start-up's supersedes its creation's); it is dropped with the menu and its
        # connection closed at once; the run's own probe ends when no answer has come within the
        # limit (10 s), and the run gives way to the connection check.
        game = self.open('?probe=stall').ready()
        game.wait(lambda s: s['scene'] == 'anamenü' and self.site.counts['stalled'] >= 1)
        menu_opened = game.clock()
        game.tap('Oynabutonu')
        game.wait(lambda s: s['scene'] == 'oyunsahnesi')
        game.wait(lambda s: self.site.counts['given_up'] >= 1 and
                  self.site.counts['stalled'] - self.site.counts['given_up'] == 1, timeout=5)
        self.assertLess(game.clock() - menu_opened, 8000, 'given up by the game, not by the limit')
        game.wait(lambda s: s['scene'] == 'girişinternetkontrolü', timeout=20)
        self.assertGreater(game.clock() - menu_opened, 9000, 'the run waited for the limit')
        game.wait(lambda s: self.site.counts['stalled'] - self.site.counts['given_up'] == 1)
        self.assertNoErrors(game)

    def test_the_page_can_be_added_to_the_home_screen(self):
        # Chromium answers this only outside its private contexts: a tab of the browser's own.
        page = browser.open()
        self.pages.append(page)
        page.goto(self.site.url)
        page.evaluate('topkule.ready')
        page.wait_for('navigator.serviceWorker.controller !== null')
        self.assertEqual(page.call('Page.getAppManifest')['errors'], [])
        self.assertEqual(page.call('Page.getInstallabilityErrors')['installabilityErrors'], [])

    def test_a_kept_copy_starts_without_the_server_and_shows_the_connection_screen(self):
        game = self.open().ready()
        game.page.wait_for('navigator.serviceWorker.controller !== null', timeout=30)
        game.page.wait_for("caches.keys().then(k => k.length ? caches.open(k[0]).then(c => c.keys()).then(r => r.length) : 0)"
                           " .then(n => n >= 10)", timeout=30)
        self.site.stop()
        game.page.reload()
        game.ready()
        self.connection_screen(game)
        self.site.start()
        game.tap('kontrolbutonu')
        game.wait(lambda s: s['scene'] == 'anamenü')


class AdvertTest(BrowserTest):
    def test_the_full_screen_advert_holds_the_screen_until_a_touch_on_its_close_button(self):
        game = self.open('?seed=5').ready()
        game.wait(lambda s: s['frame'] > 90 and any(a['kind'] == 'interstitial' and a['loaded']
                                                    for a in s['ads']['adverts']))
        game.tap('Marketbutonu')
        game.wait(lambda s: s['scene'] == 'market' and s['ads']['bannerShown'])
        game.tap('Markettençık')
        s = game.wait(lambda s: s['ads']['fullScreen'] is not None)
        self.assertEqual(s['ads']['fullScreen']['kind'], 'interstitial')
        # A touch beside the close button is the advert's, not the menu's under it.
        game.finger_down(1, 'Marketbutonu')
        game.finger_up(1)
        game.frames(20)
        s = game.state()
        self.assertEqual(s['scene'], 'anamenü')
        self.assertIsNotNone(s['ads']['fullScreen'])
        close = s['ads']['fullScreen']['close']
        x, y = game.to_page(close['x'] + close['w'] / 2, close['y'] + close['h'] / 2)
        game.page.touch('touchStart', [(3, x, y)])
        game.frames(2)
        game.page.touch('touchEnd', [])
        s = game.wait(lambda s: s['ads']['fullScreen'] is None)
        self.assertEqual(s['scene'], 'anamenü')
        self.assertNoErrors(game)

    def test_the_video_reward_comes_from_a_timer_and_gives_the_run_back(self):
        # Lose every life quickly, as a script: roll into the floor's spike three times (each
        # knock-aside stops the steering, so the button is pressed again).
        game = self.open('?seed=5&scene=oyunsahnesi').ready()
        game.wait(lambda s: any(a['kind'] == 'rewarded' and a['loaded'] for a in s['ads']['adverts']))
        game.run('press Sağagit\nwait 50\nrelease Sağagit\nwait 10\n' * 3)
        s = game.wait(lambda s: s['buttons']['reklamizleyazıbutonu']['active'])
        self.assertEqual(s['prefs'].get('başlangıçhakkı'), 0)
        game.tap('reklamizleyazıbutonu')
        game.wait(lambda s: s['ads']['fullScreen'] is not None and s['ads']['fullScreen']['kind'] == 'rewarded')
        # The video is watched to its end, then closed: the life comes with the close.
        s = game.wait(lambda s: s['ads']['fullScreen']['rewardEarned'], timeout=30)
        self.assertEqual(s['prefs'].get('başlangıçhakkı'), 0)
        close = s['ads']['fullScreen']['close']
        game.page.touch('touchStart', [(3, *game.to_page(close['x'] + close['w'] / 2, close['y'] + close['h'] / 2))])
        game.frames(2)
        game.page.touch('touchEnd', [])
        s = game.wait(lambda s: s['ads']['fullScreen'] is None and s['prefs'].get('başlangıçhakkı') == 1)
        self.assertTrue(s['ball']['simulated'], 'the run goes on')
        self.assertNoErrors(game)


class DemoTest(BrowserTest):
    def test_the_demo_player_climbs_for_a_minute_without_an_error(self):
        game = self.open('?seed=5&autoplay').ready()
        game.wait(lambda s: s['scene'] == 'oyunsahnesi')
        start = game.page.evaluate('performance.now()')
        first = game.state()
        # The browser's frames are measured, as on the desktop: a minute of them is a minute of play.
        while game.page.evaluate('performance.now()') - start < 60000:
            time.sleep(1)
        s = game.state()
        game.page.screenshot(os.path.join(SHOTS, 'demo-60s.png'))
        print('%d frames, camera %.1f -> %.1f' % (s['frame'] - first['frame'], first['camera']['y'], s['camera']['y']),
              file=sys.stderr)
        self.assertEqual(s['scene'], 'oyunsahnesi')
        self.assertGreater(s['frame'] - first['frame'], 60 * 20, 'frames kept coming')
        self.assertGreater(s['camera']['y'] - first['camera']['y'], 15, 'climbed')
        self.assertNoErrors(game)
        self.assertEqual([text for kind, text in game.page.console if kind == 'warning'], [])


if __name__ == '__main__':
    unittest.main(verbosity=2)
