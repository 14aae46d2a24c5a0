#!/usr/bin/env python3
"""The browser build in headless Chromium: a benchmark, not a test (it prints figures, nothing fails).

  frame time     the work of one animation frame (emscripten's main-loop iteration: the game's
                 frame, or the bare page's clear and present), the demo player climbing against
                 bench/bare_page.cpp built and linked the same way; means over FRAMES frames
  first frame    navigation to the first menu frame drawn, a first visit (nothing kept) and a
                 visit again (the service worker's copy), medians of RUNS loads; and a first
                 visit on Lighthouse's slow 4G (network and CPU throttled), against 8 s
  download       what a first visit downloads served from the .br copies, against 0.9 MB

    bench/web_bench.py [FRAMES] [RUNS]      (builds build-web with the bare page first)
    BENCH_DOC=FILE bench/web_bench.py       the page whose WEB-BENCH block gets the table (default
                                            docs/performance.md; empty: none)

The same machine's load shows in both sides of the ratio; the first-frame times are absolute."""

import gzip
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'browser'))
from cdp import Browser  # noqa: E402
from local_site import Site  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, 'bench'))
from doc_block import put  # noqa: E402

FRAMES = int(sys.argv[1]) if len(sys.argv) > 1 else 1200
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5

# Times each main-loop iteration from the page itself; emscripten reads these hooks every frame.
TIME_FRAMES = """
new Promise((resolve) => {
  const work = [], gaps = [];
  let began = 0, last = 0;
  Module.preMainLoop = () => { began = performance.now(); if (last) gaps.push(began - last); last = began; };
  Module.postMainLoop = () => {
    work.push(performance.now() - began);
    if (work.length >= %d) { Module.preMainLoop = Module.postMainLoop = null; resolve({work, gaps}); }
  };
})"""


def frame_times(browser, site, query):
    page = browser.open(context=browser.new_context())
    page.goto(site.url + query)
    page.evaluate('topkule.ready', timeout=120)
    time.sleep(2)  # past the first frames' one-off work (textures, the first scene)
    result = page.evaluate(TIME_FRAMES % FRAMES, timeout=FRAMES / 10 + 120)
    page.close()
    # The page's clock ticks in steps of 0.1 ms (no cross-origin isolation): the mean over many
    # frames sees through the steps where a median cannot.
    work = sorted(result['work'])
    return statistics.fmean(work), work[int(len(work) * 0.95)], 1000 / statistics.median(result['gaps'])


# The page's own largest-contentful-paint entries: the last one, its element and when it was painted.
LARGEST_PAINT = """
new Promise((resolve) => {
  new PerformanceObserver((list) => {
    const all = list.getEntries(), last = all[all.length - 1], e = last.element;
    resolve({time: last.startTime, size: last.size,
             element: e ? e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') : '(gone)'});
  }).observe({type: 'largest-contentful-paint', buffered: true});
})"""


def first_frame(browser, site):
    first, again, largest = [], [], []
    for _ in range(RUNS):
        context = browser.new_context()
        for times in (first, again):
            page = browser.open(context=context)
            page.goto(site.url)
            page.evaluate('topkule.ready', timeout=120)
            times.append(page.evaluate("performance.getEntriesByName('topkule-first-frame')[0].startTime"))
            if times is first:
                largest.append(page.evaluate(LARGEST_PAINT, timeout=30))
            if times is first:
                page.wait_for('navigator.serviceWorker.controller !== null', timeout=60)
            page.close()
        browser.call('Target.disposeBrowserContext', browserContextId=context)
    before = sum(1 for paint, frame in zip(largest, first) if paint['time'] < frame)
    return statistics.median(first), statistics.median(again), largest, before


# Lighthouse's mobile profile "slow 4G": 150 ms round trips, 1.6 Mbit/s down, 750 kbit/s up, the
# CPU four times slower. Applied through the DevTools protocol, to a first visit (nothing kept).
SLOW_4G = {'latency': 150, 'downloadThroughput': 1.6e6 / 8, 'uploadThroughput': 750e3 / 8}


def throttled_first_frame(browser, site):
    times = []
    for _ in range(RUNS):
        context = browser.new_context()
        page = browser.open(context=context, width=393, height=851, scale=3, mobile=True)
        page.call('Network.enable')
        page.call('Network.emulateNetworkConditions', offline=False, **SLOW_4G)
        page.call('Emulation.setCPUThrottlingRate', rate=4)
        page.goto(site.url)
        page.evaluate('topkule.ready', timeout=180)
        times.append(page.evaluate("performance.getEntriesByName('topkule-first-frame')[0].startTime"))
        page.close()
        browser.call('Target.disposeBrowserContext', browserContextId=context)
    return statistics.median(times)


# What a first visit downloads, as it is and as a host serves the compressed copies beside it.
DOWNLOADED = ('index.html', 'page.js', 'page.css', 'icon.svg', 'manifest.webmanifest', 'sw.js', 'topkule.js',
              'topkule.wasm', 'topkule.data')


def main():
    load = os.getloadavg()[0]
    subprocess.run([os.path.join(ROOT, 'web.sh'), '--build-only'], check=True, env=dict(os.environ, TOPKULE_WEB_BENCH='ON'),
                   stdout=subprocess.DEVNULL)
    site = Site(os.path.join(ROOT, 'build-web', 'site'))
    browser = Browser()
    try:
        game = frame_times(browser, site, '?seed=5&autoplay')
        bare = frame_times(browser, site, 'bare.html')
        loaded = first_frame(browser, site)
        slow = throttled_first_frame(browser, site)
    finally:
        browser.close()
        site.close()
    files = {name: open(os.path.join(ROOT, 'build-web', 'site', name), 'rb').read()
             for name in ('topkule.wasm', 'topkule.data', 'topkule.js')}
    sizes = {name: len(data) for name, data in files.items()}
    packed = {name: len(gzip.compress(data, 9)) for name, data in files.items()}
    out = []
    out.append('figure                                         measured  detail')
    out.append('frame work: game climbing / bare SDL page      %8.1f  game %.3f ms (p95 %.3f, %.0f fps) / bare %.3f ms (p95 %.3f, %.0f fps), %d frames'
               % (game[0] / bare[0], game[0], game[1], game[2], bare[0], bare[1], bare[2], FRAMES))
    out.append('navigation to first menu frame, first visit    %8.0f  ms, median of %d' % (loaded[0], RUNS))
    out.append('navigation to first menu frame, visit again    %8.0f  ms, from the service worker\'s copy' % loaded[1])
    paints = loaded[2]
    out.append('largest contentful paint, first visit          %8.0f  ms, median of %d: %s (%.0f px^2), before the first menu frame in %d'
               % (statistics.median(p['time'] for p in paints), RUNS, ', '.join(sorted({p['element'] for p in paints})),
                  statistics.median(p['size'] for p in paints), loaded[3]))
    out.append('download: wasm + data + js, gzip -9            %8.2f  MB (%s; uncompressed %.2f MB)'
               % (sum(packed.values()) / 1e6, ', '.join('%s %d' % kv for kv in packed.items()), sum(sizes.values()) / 1e6))
    built = os.path.join(ROOT, 'build-web', 'site')
    served = {name: os.path.getsize(os.path.join(built, name + '.br')) for name in DOWNLOADED}
    plain = sum(os.path.getsize(os.path.join(built, name)) for name in DOWNLOADED)
    total = sum(served.values()) / 1e6
    out.append('download, first visit, the .br copies (MB)     %8.2f  limit 0.9: %s (%s; %.2f MB as it is)'
               % (total, 'pass' if total <= 0.9 else 'FAIL',
                  ', '.join('%s %d' % (n, served[n]) for n in ('topkule.wasm', 'topkule.data', 'topkule.js')), plain / 1e6))
    out.append('first menu frame on slow 4G, first visit (s)   %8.1f  limit 8: %s (150 ms, 1.6 Mbit/s, CPU x4; median of %d)'
                    % (slow / 1000, 'pass' if slow <= 8000 else 'FAIL', RUNS))
    out.append('bench/web_bench.py %d %d, headless Chromium (SwiftShader), load average %.1f at the start'
               % (FRAMES, RUNS, load))
    print('\n'.join(out))
    # The table, as printed, into the performance page between its markers. BENCH_DOC= leaves it alone.
    page = os.environ.get('BENCH_DOC', os.path.join(ROOT, 'docs', 'performance.md'))
    if page:
        put(page, 'WEB-BENCH', '\n'.join(out))
        print('The table is in %s' % page, file=sys.stderr)


if __name__ == '__main__':
    main()
