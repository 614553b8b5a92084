#!/bin/sh
# Lists the functions longer than a limit (100 lines unless given), from the
# line of the signature to the closing brace, in the C++ sources under the
# given paths (src/ unless given). Exit status 1 when it lists any.
#
#   tools/long-functions.sh                 # src/, 100 lines
#   tools/long-functions.sh -n 60 src/cli   # another limit, one folder
#
# A brace-counting reader, not a compiler: comments, strings and character
# literals are skipped; a brace block is a function when the text in front of
# it, since the last ';', '{' or '}', has a parameter list and is no namespace,
# class, struct, union, enum or control statement. Lambdas and local classes
# count as part of the function they stand in.
limit=100
if [ "$1" = "-n" ]; then
  limit=$2
  shift 2
fi
[ $# -gt 0 ] || set -- src
exec python3 - "$limit" "$@" <<'EOF'
import os, re, sys

limit = int(sys.argv[1])
paths = sys.argv[2:]
CONTAINER = re.compile(r'\b(namespace|class|struct|union|enum)\b')
CONTROL = re.compile(r'^(if|for|while|switch|catch|do|else|try)\b')

def strip(text):
    """The text with comments, strings and character literals blanked, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i-1].isalnum() or text[i-1] == '_')):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c); i += 1; continue
            end = ')' + m.group(1) + '"'
            j = text.find(end, i + m.end())
            j = n if j < 0 else j + len(end)
            out.append('""' + re.sub(r'[^\n]', '', text[i:j]))
            i = j
        elif c in '"\'':
            if c == "'" and i > 0 and text[i-1].isalnum():  # digit separator 1'000
                out.append(' '); i += 1; continue
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)

def name_of(header):
    """The function's name: the identifier (with its qualifiers) before the parameter list."""
    depth, k = 0, len(header) - 1
    # the last parameter list at depth 0 that follows an identifier
    for m in re.finditer(r'((?:[A-Za-z_~][\w]*\s*::\s*)*(?:operator\s*[^\s(]+|~?[A-Za-z_]\w*))\s*\(', header):
        word = m.group(1)
        if not CONTROL.match(word) and word not in ('decltype', 'noexcept', 'sizeof', 'alignas', 'requires'):
            word = re.sub(r'\s+', '', word)
            if re.fullmatch(r'[A-Z][A-Z0-9_]*', word):  # a macro such as TEST_F(Suite, Name)
                args = re.match(r'\(([^()]*)\)', header[m.end() - 1:])
                if args:
                    word += '(' + ' '.join(args.group(1).split()) + ')'
            return word
    return '?'

def functions(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = strip(f.read())
    # Preprocessor lines neither open nor close anything.
    text = re.sub(r'(?m)^[ \t]*#.*(\\\n.*)*$', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)
    stack = []          # per open brace: 'c' container, 'f' function, 'b' block
    header_start = 0    # where the text in front of the next brace began
    line = 1
    start_line = {}
    for i, c in enumerate(text):
        if c == '\n':
            line += 1
        elif c in ';':
            if 'f' not in stack:
                header_start = i + 1
        elif c == '{':
            if 'f' in stack:
                stack.append('b')
                continue
            header = text[header_start:i]
            flat = ' '.join(header.split())
            if CONTAINER.search(flat.split('(')[0]) or flat.startswith('extern "'):
                kind = 'c'
            elif ')' in flat and not CONTROL.match(flat) and not re.search(r'=\s*$', flat):
                kind = 'f'
            else:
                kind = 'b'
            stack.append(kind)
            if kind == 'f':
                lead = re.match(r'\s*(?:(?:public|private|protected)\s*:(?!:)\s*)*', header)
                first = header_start + lead.end()
                start_line[len(stack)] = (text.count('\n', 0, first) + 1, name_of(flat))
            header_start = i + 1
        elif c == '}':
            if not stack:
                continue
            kind = stack.pop()
            if kind == 'f':
                begin, name = start_line.pop(len(stack) + 1)
                yield begin, line - begin + 1, name
            if 'f' not in stack:
                header_start = i + 1

found = 0
for top in paths:
    files = [top] if os.path.isfile(top) else sorted(
        os.path.join(d, f) for d, _, fs in os.walk(top) for f in fs
        if f.endswith(('.cpp', '.h', '.hpp', '.cc')))
    for path in files:
        for begin, length, name in functions(path):
            if length > limit:
                print(f'{path}:{begin}: {name}: {length} lines')
                found += 1
sys.exit(1 if found else 0)
EOF
