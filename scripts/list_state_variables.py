#!/usr/bin/env python3
"""Writes the program-wide state variables of the state headers as an X-macro list for C++.

The variables are the ones check_state_writers.py judges: the namespace-scope variables of
program/<subsystem>/<name>_state.h that are neither constexpr nor const. Each becomes one line
STATE_VARIABLE(Name) of OUTPUT, so that a test can visit every one of them and is rebuilt whenever a
state header gains or loses one. A reference declared in a header (an alias of a part of another
variable) is left out: the variable it names is listed itself.

Usage: list_state_variables.py OUTPUT HEADER...
"""
import re
import sys

OPEN = {'(': ')', '{': '}', '[': ']', '<': '>'}
CLOSE = {v: k for k, v in OPEN.items()}


def statements(text):
    """The top-level statements of a header, comments removed, each as one string."""
    text = re.sub(r'//[^\n]*|/\*.*?\*/', ' ', text, flags=re.S)
    text = re.sub(r'^\s*#[^\n]*', ' ', text, flags=re.M)
    depth, start = 0, 0
    for i, c in enumerate(text):
        if c in '({[':
            depth += 1
        elif c in ')}]':
            depth -= 1
            head = text[start:i]
            # A function's body ends its statement without a semicolon.
            if depth == 0 and c == '}' and '(' in head.split('{')[0] and '=' not in head.split('{')[0]:
                yield text[start:i + 1].strip()
                start = i + 1
        elif c == ';' and depth == 0:
            yield text[start:i].strip()
            start = i + 1


def split_declarators(rest):
    """The declarators of one declaration, split at its top-level commas."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(rest):
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            depth -= 1
        elif c == ',' and depth == 0:
            parts.append(rest[start:i])
            start = i + 1
    parts.append(rest[start:])
    return parts


def variables(text):
    names = []
    for statement in statements(text):
        words = statement.split()
        if not words or words[0] != 'inline' or 'constexpr' in words or words[1] == 'const':
            continue
        for declarator in split_declarators(statement[len('inline'):]):
            head = re.split(r'[={\[]', declarator, maxsplit=1)[0].rstrip()
            if head.endswith(')'):
                continue  # a function
            m = re.search(r'([&*]?)\s*(\w+)$', head)
            if m and m.group(1) != '&':
                names.append(m.group(2))
    return names


def main():
    output, headers = sys.argv[1], sys.argv[2:]
    lines = []
    for header in sorted(headers):
        with open(header) as f:
            lines += [f'STATE_VARIABLE({name})' for name in variables(f.read())]
    text = '// Written by scripts/list_state_variables.py from the state headers.\n'
    text += '\n'.join(lines) + '\n'
    try:
        with open(output) as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(output, 'w') as f:
        f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
