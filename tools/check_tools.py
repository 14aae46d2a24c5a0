#!/usr/bin/env python3
"""Every program the test command runs comes from a package that the project's scripts install
(the lists of tools/setup.sh and tools/web_setup.sh) or that every Debian has (the Essential
packages, apt, and git and ca-certificates, which a newcomer has to clone), or from a package those
depend on: so a fresh machine has it too. A tool that happens to be on this machine only fails here.

The programs are found in what the test command runs: the first word of every shell command of its
scripts (through exec, env, xvfb-run, timeout, trap, `bash -c` and `runuser -c` strings, and
`command -v NAME` lookups), the programs the C++ and Python tests start, and the ones that other
programs run on the tests' behalf (the build's find_program, and RUN_BY_OTHERS). Prints what it checked; exits 1 naming what is
missing.

    tools/check_tools.py
"""

import glob
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The shell scripts of the test command (./test.sh) and of the fresh machine's package check.
SHELL_FILES = ['test.sh', 'tools/setup.sh', 'tools/web_setup.sh', 'tools/check_format.sh', 'tools/tidy.sh',
               'tools/fuzz.sh',
               'packaging/build_deb.sh', 'tests/deb_package_test.sh', 'tests/deb_install_test.sh']
# The build's own programs (find_program).
CMAKE_GLOBS = ['CMakeLists.txt', 'cmake/*.cmake', 'web/*.cmake', 'packaging/*.cmake']
# The tests that start programs of their own.
SOURCE_GLOBS = ['tests/*.cpp', 'tests/support/*.h', 'tests/browser/*.py', 'tools/check_tools.py']
# Programs that other programs run for the tests: CMake's compiler and make; CPack's strip, file
# and dpkg-shlibdeps (which runs objdump); xvfb-run's Xvfb and xauth; emscripten's node; lintian's
# man; the fuzz script's clang++ (named by a variable); the browser tests' chromium.
RUN_BY_OTHERS = ['g++', 'make', 'strip', 'file', 'dpkg-shlibdeps', 'objdump', 'Xvfb', 'xauth', 'node', 'man',
                 'clang++', 'chromium']
# Not from the lists: sudo is looked for, and used only by a user who is not root, to install the
# packages; topkule is the game's own package, which the fresh machine's check installs.
NOT_LISTED = {'sudo', 'topkule'}

BUILTINS = set('''. : [ [[ ]] alias bg bind break builtin caller cd command compgen complete continue declare
dirs disown echo enable eval exec exit export false fc fg getopts hash help history jobs kill let local
logout mapfile popd printf pushd pwd read readarray readonly return set shift shopt source suspend test
times trap true type typeset ulimit umask unalias unset wait if then else elif fi case esac for select
while until do done in function time ! { } coproc'''.split())
# Words after which the next word is a command again.
COMMAND_KEYWORDS = {'then', 'else', 'elif', 'do', 'if', 'while', 'until', '!', 'time', '{'}


def matching(text, i):
    """The index just past the parenthesis that closes the one at text[i]."""
    depth, j = 0, i
    while j < len(text):
        depth += {'(': 1, ')': -1}.get(text[j], 0)
        j += 1
        if depth == 0:
            break
    return j


def shell_words(text):
    """Splits shell text into words and operators (; & | ( ) and '$(' for a command substitution),
    quotes kept with their word. The text of a substitution inside double quotes follows as words
    of its own. Comments, heredoc bodies and continuation lines are left out."""
    out, heredoc = [], None
    for line in text.split('\n'):
        if heredoc is not None:
            if line.strip() == heredoc:
                heredoc = None
            continue
        m = re.search(r"<<-?\s*['\"]?(\w+)['\"]?", line)
        if m:
            heredoc = m.group(1)
        out.append(line)
    text = '\n'.join(out).replace('\\\n', ' ')
    words, word, i, quote = [], '', 0, None
    while i < len(text):
        c = text[i]
        if quote == "'":
            word += c
            quote = None if c == "'" else quote
        elif text.startswith('$((', i):
            j = matching(text, i + 1)
            word += text[i:j]
            i = j
            continue
        elif text.startswith('$(', i):
            j = matching(text, i + 1)
            if quote == '"':
                words += ['$('] + shell_words(text[i + 2:j - 1]) + [';']
                word += '$x'
                i = j
                continue
            if word:
                words.append(word)
            words.append('$(')
            word = ''
            i += 2
            continue
        elif c == '\\':
            word += text[i:i + 2]
            i += 1
        elif quote == '"':
            word += c
            quote = None if c == '"' else quote
        elif c in '\'"':
            quote = c
            word += c
        elif c == '#' and not word:
            while i < len(text) and text[i] != '\n':
                i += 1
            continue
        elif c == '(' and word.endswith('='):
            j = matching(text, i)  # an array's assignment
            word += text[i:j]
            i = j
            continue
        elif c == '&' and (word.endswith(('>', '<')) or text.startswith('&>', i)):
            word += c  # a redirection: 2>&1, >&2, &>FILE
        elif c in ' \t':
            if word:
                words.append(word)
            word = ''
        elif c in '\n;&|()`':
            if word:
                words.append(word)
            word = ''
            words.append(';' if c == '\n' else c)
        else:
            word += c
        i += 1
    if word:
        words.append(word)
    return words


def unquote(word):
    if len(word) >= 2 and word[0] == word[-1] and word[0] in '\'"':
        return word[1:-1]
    return word


def commands_in_shell(text, functions):
    """The names of the programs a piece of shell text runs."""
    found, words, i, start = [], shell_words(text), 0, True
    while i < len(words):
        w = words[i]
        i += 1
        if w in (';', '&', '|', '(', ')', '`', '$(', '&&', '||'):
            start = True
            continue
        if not start:
            continue
        if w in ('for', 'select', 'case'):
            start = False  # the words up to do (or in) are no commands; a $( ... ) among them has some
            continue
        if w in COMMAND_KEYWORDS:
            continue
        if re.match(r'^[A-Za-z_][A-Za-z_0-9]*(\[[^]]*\])?\+?=', w) or re.match(r'^\d*[<>]', w):
            continue  # an assignment or a redirection before the command
        if w.endswith(')') or w.startswith('-'):
            continue  # a case pattern
        start = False
        name = unquote(w)
        args = []
        j = i
        while j < len(words) and words[j] not in (';', '&', '|', ')', '`', '&&', '||'):
            args.append(words[j])
            j += 1
        if name in ('exec', 'nice', 'sudo'):
            start = True
            continue
        if name in ('env', 'xvfb-run', 'timeout', 'taskset', 'runuser', 'su', 'xargs'):
            found.append(name)
            # Options and assignments first, then the command (a -c string for runuser and su).
            rest = args
            while rest and (rest[0].startswith('-') or '=' in rest[0] or
                            (name in ('timeout', 'taskset') and re.match(r'^[\d.,smh-]+$', rest[0]))):
                if name == 'xargs' and rest[0] in ('-I', '-n', '-P', '-d', '-L') and len(rest) > 1:
                    rest = rest[1:]
                if name in ('runuser', 'su') and rest[0] in ('-c', '--command') and len(rest) > 1:
                    found += commands_in_shell(unquote(rest[1]), functions)
                    rest = []
                    break
                if name == 'xvfb-run' and rest[0] in ('-s', '-n', '-e', '-f', '-p') and len(rest) > 1:
                    rest = rest[1:]
                if name in ('runuser', 'su') and rest[0] in ('-u', '-l', '-g') and len(rest) > 1:
                    rest = rest[1:]
                rest = rest[1:]
            if name in ('runuser', 'su') and rest and not rest[0].startswith('-'):
                rest = rest[1:]  # the user's name
            if rest:
                found += commands_in_shell(' '.join(rest), functions)
            i = j
            continue
        if name in ('bash', 'sh') and '-c' in args:
            found.append(name)
            k = args.index('-c')
            if k + 1 < len(args):
                found += commands_in_shell(unquote(args[k + 1]), functions)
            i = j
            continue
        if name == 'trap' and args:
            found += commands_in_shell(unquote(args[0]), functions)
            i = j
            continue
        if name == 'command' and args:
            if args[0] == '-v':
                found += [unquote(a) for a in args[1:] if re.match(r'^[\w.+-]+$', unquote(a))]
            else:
                found += commands_in_shell(' '.join(args), functions)
            i = j
            continue
        if functions.get(name) and args:
            found += commands_in_shell(unquote(args[0]), functions)  # a function that runs its argument
            i = j
            continue
        if name in BUILTINS or name in functions:
            continue
        if re.match(r'^"?\$\{\w+\[@\]\}"?$', w):
            start = True  # an array of words before the command ("${sudo[@]}" apt-get ...)
            continue
        if '$' in name or '/' in name or not re.match(r'^[\w.+-]+$', name):
            continue  # a variable's program, or one of the project's own scripts
        found.append(name)
    return found


def programs():
    texts = {f: open(os.path.join(ROOT, f), encoding='utf-8').read() for f in SHELL_FILES
             if os.path.exists(os.path.join(ROOT, f))}
    # The scripts' functions, and whether one runs its first argument as a command (bash -c "$1").
    functions = {}
    for text in texts.values():
        for name, body in re.findall(r'^\s*(?:function\s+)?([\w-]+)\s*\(\)\s*\{(.*)', text, re.M):
            functions[name] = bool(re.search(r'-c "\$1"', body))
    found = {}
    for f, text in texts.items():
        for name in commands_in_shell(text, functions):
            found.setdefault(name, f)
    for pattern in SOURCE_GLOBS:
        for path in sorted(glob.glob(os.path.join(ROOT, pattern))):
            text = open(path, encoding='utf-8').read()
            rel = os.path.relpath(path, ROOT)
            names = re.findall(r'(?:runQuiet|spawnQuiet)\(\{\s*"([^"]+)"', text)
            names += re.findall(r'\bexec[lv]p?\(\s*"([^"/]+)"', text)
            names += re.findall(r'haveProgram\("([^"]+)"\)', text)
            names += re.findall(r'subprocess\.\w+\(\s*\[\s*[\'"]([^\'"/]+)[\'"]', text)
            for shell in re.findall(r'(?:std::)?system\("([^"]*)"\)', text):
                names += commands_in_shell(shell, {})
            for name in names:
                found.setdefault(name, rel)
    for pattern in CMAKE_GLOBS:
        for path in sorted(glob.glob(os.path.join(ROOT, pattern))):
            text = open(path, encoding='utf-8').read()
            for name in re.findall(r'find_program\(\s*\w+\s+(?:NAMES\s+)?([\w.+-]+)', text):
                found.setdefault(name, os.path.relpath(path, ROOT))
    for name in RUN_BY_OTHERS:
        found.setdefault(name, 'run by another program')
    return found


def installed():
    """Installed packages: name -> (essential, [[alternatives] of Depends and Pre-Depends]), and
    the virtual names each provides."""
    out = subprocess.run(['dpkg-query', '-W', '-f', '${db:Status-Abbrev}\t${Package}\t${Essential}\t'
                          '${Pre-Depends}, ${Depends}\t${Provides}\n'],
                         capture_output=True, text=True, check=True).stdout
    packages, provides = {}, {}
    for line in out.splitlines():
        status, name, essential, depends, provided = line.split('\t')
        if not status.startswith('ii'):
            continue
        alts = []
        for group in depends.split(','):
            group = [re.sub(r'[\s(:].*', '', a.strip()) for a in group.split('|')]
            group = [a for a in group if a]
            if group:
                alts.append(group)
        packages[name] = (essential == 'yes', alts)
        for p in provided.split(','):
            p = re.sub(r'[\s(].*', '', p.strip())
            if p:
                provides.setdefault(p, []).append(name)
    return packages, provides


def listed_packages():
    script = ('source tools/setup.sh; source tools/web_setup.sh; '
              'printf "%s\\n" "${PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${INSTALL_CHECK_PACKAGES[@]}" '
              '"${WEB_PACKAGES[@]}" "${BROWSER_PACKAGES[@]}"')
    out = subprocess.run(['bash', '-c', script], cwd=ROOT, capture_output=True, text=True, check=True).stdout
    return [p for p in out.split() if p]


def main():
    packages, provides = installed()
    listed = listed_packages()
    missing_lists = [p for p in listed if p not in packages]
    roots = set(listed) | {'apt', 'git', 'ca-certificates'} | {p for p, (e, _) in packages.items() if e}
    # What apt brings with them: for each dependency the first installed alternative (or provider).
    allowed, todo = set(), [p for p in roots if p in packages]
    while todo:
        p = todo.pop()
        if p in allowed:
            continue
        allowed.add(p)
        for group in packages[p][1]:
            for a in group:
                choice = a if a in packages else next(iter(provides.get(a, [])), None)
                if choice:
                    todo.append(choice)
                    break
    problems = []
    found = {n: w for n, w in programs().items() if n not in NOT_LISTED}
    for name, where in sorted(found.items()):
        paths = [d + '/' + name for d in ('/usr/bin', '/bin', '/usr/sbin', '/sbin', '/usr/games')]
        # An alternative (awk, c++) is a link to the program of the package that provides it.
        paths += [os.path.realpath(p) for p in paths if os.path.islink(p)]
        out = subprocess.run(['dpkg-query', '-S'] + paths, capture_output=True, text=True).stdout
        owners = {o.strip() for line in out.splitlines() if not line.startswith('diversion')
                  for o in line.split(':', 1)[0].split(',')}
        if not owners:
            problems.append(f'{name} ({where}): no installed package has it; add the one that does to tools/setup.sh')
        elif not owners & allowed:
            problems.append(f'{name} ({where}): from {", ".join(sorted(owners))}, which the scripts do not install')
    if missing_lists:
        problems.append('listed but not installed: ' + ' '.join(missing_lists))
    if problems:
        print('tools: the test command runs programs a fresh machine would not have:', file=sys.stderr)
        for p in problems:
            print('  ' + p, file=sys.stderr)
        return 1
    print(f'tools: the {len(found)} programs the test command runs all come with the scripts\' '
          f'{len(listed)} packages or with every Debian: {" ".join(sorted(found))}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
