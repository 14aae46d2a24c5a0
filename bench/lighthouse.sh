#!/usr/bin/env bash
# Lighthouse 12.2.3 (from the npm registry, kept in build-web/lighthouse/) on the browser build,
# as a phone sees it: its default mobile profile (a mid-range phone, slow 4G simulated), the site
# served from 127.0.0.1 with its .br and .gz copies (tests/browser/local_site.py). A benchmark, not
# a test: it prints the four scores of each run, the largest paint and the reports' paths;
# nothing fails.
#
#   bench/lighthouse.sh              (builds build-web first; CHROMIUM names another browser)
#   LIGHTHOUSE_RUNS=N                runs one after another (default 3), each with its own report
#   BENCH_DOC=FILE                   the page whose LIGHTHOUSE block gets what was printed (default
#                                    docs/performance.md; empty: none)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export TOPKULE_WEB_DEPS="${TOPKULE_WEB_DEPS:-$ROOT/build-webdeps}"
"$ROOT/web.sh" --build-only >/dev/null
LH="$ROOT/build-web/lighthouse"
if [ ! -x "$LH/node_modules/.bin/lighthouse" ]; then
  command -v npm >/dev/null || apt-get install -y npm >/dev/null
  mkdir -p "$LH"
  npm install --prefix "$LH" --no-audit --no-fund lighthouse@12.2.3 >/dev/null
fi
OUT="$ROOT/build-web/lighthouse-report"
mkdir -p "$OUT"
export CHROME_PATH="${CHROMIUM:-$(command -v chromium)}"
export BENCH_DOC="${BENCH_DOC-$ROOT/docs/performance.md}"
cd "$ROOT/tests/browser"
BENCH_DIR="$ROOT/bench" python3 - "$LH/node_modules/.bin/lighthouse" "$OUT" "$ROOT/build-web/site" "${LIGHTHOUSE_RUNS:-3}" <<'PY'
import json, os, statistics, subprocess, sys
sys.path.insert(0, os.environ['BENCH_DIR'])
from local_site import Site
from doc_block import put
lighthouse, out, built, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
CATEGORIES = ('performance', 'accessibility', 'best-practices', 'seo')
METRICS = ('first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift',
           'speed-index')
lines, scores, below, largest = [], [], set(), set()
for run in range(1, runs + 1):
    load = os.getloadavg()[0]
    site = Site(built)
    try:
        subprocess.run([lighthouse, site.url, '--quiet', '--output=json', '--output=html',
                        '--output-path=%s/report-%d' % (out, run), '--only-categories=' + ','.join(CATEGORIES),
                        '--chrome-flags=--headless=new --no-sandbox --use-gl=swiftshader --enable-unsafe-swiftshader'],
                       check=True)
    finally:
        site.close()
    report = json.load(open('%s/report-%d.report.json' % (out, run)))
    got = [round(report['categories'][c]['score'] * 100) for c in CATEGORIES]
    scores.append(got)
    audits = report['audits']
    metrics = ', '.join('%s %s' % (audits[m]['title'].lower(), audits[m].get('displayValue', '')) for m in METRICS)
    lines.append('run %d  %3d %3d %3d %3d   %s; load average %.1f' % (run, *got, metrics, load))
    element = audits.get('largest-contentful-paint-element', {})
    if element.get('errorMessage'):
        largest.add('not named (its audit failed: %s)' % element['errorMessage'][:90])
    for item in (element.get('details') or {}).get('items', [{}])[0].get('items', []):
        if 'node' in item:
            largest.add(item['node'].get('snippet', ''))
    for category in report['categories'].values():
        for ref in category['auditRefs']:
            audit = audits[ref['id']]
            if audit.get('score') is not None and audit['score'] < 1 and ref.get('weight', 0) > 0:
                below.add('%s (%s)' % (audit['title'], category['title']))
    print(lines[-1], flush=True)
text = ['Lighthouse 12.2.3, mobile, %d runs     perf a11y best  seo' % runs] + lines
text.append('median                          %3d %3d %3d %3d'
            % tuple(statistics.median(s[i] for s in scores) for i in range(4)))
text += ['largest paint: %s' % s for s in sorted(largest)]
text += ['below full marks in some run: %s' % s for s in sorted(below)]
print('\n'.join(text[len(lines) + 1:]))
print('reports: %s/report-N.report.html' % out)
if os.environ.get('BENCH_DOC'):
    put(os.environ['BENCH_DOC'], 'LIGHTHOUSE', '\n'.join(text))
    print('The runs are in %s' % os.environ['BENCH_DOC'], file=sys.stderr)
PY
