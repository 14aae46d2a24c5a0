#!/usr/bin/env python3
"""The characters the game can draw, for cutting the fonts of the browser build down to them.

    tools/web/font_glyphs.py SRC_DIR OUT_FILE

Every text the game shows is a string of its source (a caption, a message, a mark such as the
advert's close cross) or one made of numbers and the printable ASCII around them (heights, coins,
prices, countdowns). So the list is printable ASCII and every other character of every string
literal under SRC_DIR, C escapes read as the compiler reads them. tests/fonts_test.cpp checks that
the cut fonts hold every character of this list and every text the game's screens actually draw.
The file is rewritten only when its characters change, so the fonts are cut again only then."""

import os
import re
import sys

LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')
ESCAPE = re.compile(r'\\(x[0-9a-fA-F]+|u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|[0-7]{1,3}|.)')
SIMPLE = {'n': '\n', 't': '\t', 'r': '\r', '0': '\0', '\\': '\\', '"': '"', "'": "'", 'a': '\a', 'b': '\b',
          'f': '\f', 'v': '\v', '?': '?'}


def decode(body):
    """A literal's characters: \\x bytes are UTF-8 bytes, \\u and \\U code points."""
    out = bytearray()
    at = 0
    for m in ESCAPE.finditer(body):
        out += body[at:m.start()].encode('utf-8')
        e = m.group(1)
        if e[0] == 'x':
            out.append(int(e[1:], 16) & 0xff)
        elif e[0] in 'uU':
            out += chr(int(e[1:], 16)).encode('utf-8')
        elif e[0] in '01234567':
            out.append(int(e, 8) & 0xff)
        else:
            out += SIMPLE.get(e, e).encode('utf-8')
        at = m.end()
    out += body[at:].encode('utf-8')
    return out.decode('utf-8', errors='ignore')


def characters(src):
    found = {chr(c) for c in range(0x20, 0x7f)}
    for folder, _, files in os.walk(src):
        for name in files:
            if name.endswith(('.cpp', '.h')):
                with open(os.path.join(folder, name), encoding='utf-8') as f:
                    for m in LITERAL.finditer(f.read()):
                        found.update(c for c in decode(m.group(1)) if c.isprintable())
    return ''.join(sorted(found))


def main():
    src, out = sys.argv[1], sys.argv[2]
    text = characters(src) + '\n'
    old = None
    if os.path.exists(out):
        with open(out, encoding='utf-8') as f:
            old = f.read()
    if old != text:
        with open(out, 'w', encoding='utf-8') as f:
            f.write(text)


if __name__ == '__main__':
    main()
