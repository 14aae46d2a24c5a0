#!/usr/bin/env python3
"""Puts a benchmark's output into a page between its markers, as the benchmark printed it.

    bench/doc_block.py PAGE NAME FILE

replaces what stands between <!-- NAME --> and <!-- /NAME --> in PAGE with FILE's text as a code
block. The figures in the docs are the benchmarks' own, never typed by hand."""

import sys


def put(page, name, text):
    with open(page, encoding='utf-8') as f:
        doc = f.read()
    begin, end = '<!-- %s -->' % name, '<!-- /%s -->' % name
    if begin not in doc or end not in doc:
        raise SystemExit('%s has no %s ... %s block' % (page, begin, end))
    a, b = doc.index(begin) + len(begin), doc.index(end)
    with open(page, 'w', encoding='utf-8') as f:
        f.write(doc[:a] + '\n```\n' + text.rstrip('\n') + '\n```\n' + doc[b:])


if __name__ == '__main__':
    if len(sys.argv) != 4:
        raise SystemExit('usage: doc_block.py PAGE NAME FILE')
    with open(sys.argv[3], encoding='utf-8') as f:
        put(sys.argv[1], sys.argv[2], f.read())
