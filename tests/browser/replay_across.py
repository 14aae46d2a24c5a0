"""A replay is the same run on the desktop and in the browser: a run recorded by the desktop program
plays in headless Chromium from its link to the file's final hash, and a run played in the page,
shared as a link, checks on the desktop (`topkule --headless --replay FILE`) to the page's hash.

    python3 tests/browser/replay_across.py BUILD_DIR SITE_DIR
"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402
from local_site import Site  # noqa: E402

BUILD = SITE = None
# Into the floor's spike, again and again, until the last life goes: a short run with hits in it.
RUN = 'wait 5\nclick Oynabutonu\nwait 20\n' + 'press Sağagit\nwait 150\nrelease Sağagit\nwait 40\n' * 6 + 'wait 30\n'


def deflate_raw(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def b64url(data):
    return base64.urlsafe_b64encode(data).decode().rstrip('=')


def unb64url(text):
    return base64.urlsafe_b64decode(text + '=' * (-len(text) % 4))


class ReplayAcrossBuilds(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='topkule-across-')
        self.site = Site(SITE)
        self.browser = Browser()

    def tearDown(self):
        self.browser.close()
        self.site.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        shutil.rmtree(self.site.dir, ignore_errors=True)

    def game(self, *args):
        return subprocess.run([os.path.join(BUILD, 'topkule'), '--headless'] + list(args), capture_output=True,
                              text=True, timeout=120)

    def test_desktop_run_plays_in_the_browser(self):
        script = os.path.join(self.dir, 'run.txt')
        with open(script, 'w') as f:
            f.write(RUN + 'quit\n')
        silent = self.site.url + 'probe.txt'
        r = self.game('--data-dir', self.dir + '/d', '--script', script, '--probe-url', silent)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.dir + '/d/replay-last.tkr', 'rb') as f:
            data = f.read()
        link = self.site.url + '#replay=' + b64url(deflate_raw(data))
        page = self.browser.open(link)
        page.wait_for('window.topkule && topkule.state() && topkule.state().replay.mode == "watching"', timeout=60)
        page.wait_for('topkule.state().replay.endHash', timeout=60)
        state = page.evaluate('topkule.state().replay')
        page.screenshot(os.path.join(self.dir, 'browser-watching.png'))
        print('[ across ] desktop -> browser: file %s, page %s' % (state['watched']['hash'], state['endHash']))
        self.assertTrue(state['matches'], json.dumps(state))

    def test_browser_run_checks_on_the_desktop(self):
        page = self.browser.open(self.site.url)
        page.wait_for('window.topkule && topkule.state()', timeout=60)
        page.evaluate('topkule.run(%s)' % json.dumps(RUN + 'click Paylaşbutonu\nwait 5\n'), timeout=120)
        page.wait_for('topkule.lastReplayLink', timeout=30)
        link = page.evaluate('topkule.lastReplayLink')
        last = page.evaluate('topkule.state().replay.last')
        data = zlib.decompress(unb64url(link.split('#replay=')[1]), -15)
        path = os.path.join(self.dir, 'browser.tkr')
        with open(path, 'wb') as f:
            f.write(data)
        r = self.game('--replay', path)
        print('[ across ] browser -> desktop: page %s; %s' % (last['hash'], r.stdout.strip()))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn(last['hash'] + ' matches', r.stdout)


if __name__ == '__main__':
    BUILD, SITE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
