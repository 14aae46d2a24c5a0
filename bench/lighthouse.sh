#!/usr/bin/env bash
# Lighthouse 12.2.3 (from the npm registry, kept in build-web/lighthouse/) on the browser build,
# as a phone sees it: its default mobile profile (a mid-range phone, slow 4G simulated), the site
# served from 127.0.0.1 with its .br and .gz copies (tests/browser/local_site.py). A benchmark, not
# a test: it prints the four scores, the largest paint and the report's path; nothing fails.
#
#   bench/lighthouse.sh            (builds build-web first; CHROMIUM names another browser)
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
cd "$ROOT/tests/browser"
python3 - "$LH/node_modules/.bin/lighthouse" "$OUT" "$ROOT/build-web/site" <<'PY'
import json, subprocess, sys
from local_site import Site
lighthouse, out, built = sys.argv[1:4]
site = Site(built)
try:
    subprocess.run([lighthouse, site.url, '--quiet', '--output=json', '--output=html',
                    '--output-path=%s/report' % out, '--only-categories=performance,accessibility,best-practices,seo',
                    '--chrome-flags=--headless=new --no-sandbox --use-gl=swiftshader --enable-unsafe-swiftshader'],
                   check=True)
finally:
    site.close()
report = json.load(open('%s/report.report.json' % out))
for key, category in report['categories'].items():
    print('%-16s %3d' % (category['title'], round(category['score'] * 100)))
audits = report['audits']
for key in ('first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift', 'speed-index'):
    print('%-26s %s' % (audits[key]['title'], audits[key].get('displayValue', '')))
lcp = audits.get('largest-contentful-paint-element', {}).get('details', {})
for item in lcp.get('items', [{}])[0].get('items', []):
    if 'node' in item:
        print('largest paint: %s' % item['node'].get('snippet', ''))
for category in report['categories'].values():
    for ref in category['auditRefs']:
        audit = audits[ref['id']]
        if audit.get('score') is not None and audit['score'] < 1 and ref.get('weight', 0) > 0:
            print('  below full marks: %s (%s)' % (audit['title'], category['title']))
print('report: %s/report.report.html' % out)
PY
