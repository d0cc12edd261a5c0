#!/usr/bin/env bash
# Lists every co_await that awaits anything but a named task, future or
# awaitable. GCC 12 may destroy the temporaries of a co_await expression twice,
# so the house form is `auto work = f(x); co_await work;` (see
# src/common/tvn_async.h). Allowed operands are a plain name or member path:
# `work`, `self->work`, `m_x.y`, `ns::value`. Anything else — a call, a cast, a
# subscript, braces, parentheses — is reported.
#
# Usage: scripts/check-named-co-await.sh [DIR...]
#   Scans the *.cpp, *.cc, *.h and *.hpp files under each DIR (default: src,
#   tests, bench and tools of this repository), ignoring comments and string
#   literals. Prints `file:line: text` for each offender and exits 1 if there
#   is any, 0 if there is none, 2 if a DIR does not exist.
set -euo pipefail

if [ "$#" -eq 0 ]; then
  cd "$(dirname "$0")/.."
  set -- src tests bench tools
  missing_ok=1
else
  missing_ok=0
fi

exec python3 - "$missing_ok" "$@" <<'PY'
import os
import re
import sys

EXTENSIONS = (".cpp", ".cc", ".h", ".hpp")
AWAIT = re.compile(r"\bco_await\b")
# A name or member path, then something that does not continue the operand
# into a call, subscript, braced value or template argument list.
NAMED = re.compile(r"\s*[A-Za-z_]\w*(?:\s*(?:->|\.|::)\s*[A-Za-z_]\w*)*(?!\s*(?:[\w(\[{<.]|->|::))")
RAW_PREFIX = re.compile(r"(?:^|[^\w])(?:u8|[uUL])?R$")


def blank(text):
    """Returns text with comments and literal contents replaced by spaces;
    line breaks stay where they are so line numbers still match."""
    out = list(text)
    i, n = 0, len(text)

    def clear(start, end):
        for k in range(start, min(end, n)):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            clear(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            clear(i, end)
            i = end
        elif c == '"' and RAW_PREFIX.search(text[max(0, i - 4):i]):
            open_paren = text.find("(", i)
            delimiter = ")" + text[i + 1:open_paren] + '"'
            end = text.find(delimiter, open_paren)
            end = n if end < 0 or open_paren < 0 else end + len(delimiter)
            clear(i + 1, end - 1)
            i = end
        elif c in "\"'":
            if c == "'":
                # 1'000'000: a digit separator, not a character literal.
                start = i
                while start > 0 and (text[start - 1].isalnum() or text[start - 1] in "_'."):
                    start -= 1
                if start < i and text[start].isdigit():
                    i += 1
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            clear(i + 1, j)
            i = j + 1
        else:
            i += 1
    return "".join(out)


def offenders(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    lines = text.split("\n")
    code = blank(text)
    for match in AWAIT.finditer(code):
        if not NAMED.match(code, match.end()):
            line = code.count("\n", 0, match.start()) + 1
            yield f"{path}:{line}: {lines[line - 1].strip()}"


def files(root):
    for folder, subfolders, names in os.walk(root):
        subfolders.sort()
        for name in sorted(names):
            if name.endswith(EXTENSIONS):
                yield os.path.join(folder, name)


missing_ok = sys.argv[1] == "1"
found = False
for root in sys.argv[2:]:
    if not os.path.isdir(root):
        if missing_ok:
            continue
        print(f"check-named-co-await: no such directory: {root}", file=sys.stderr)
        sys.exit(2)
    for path in files(root):
        for report in offenders(path):
            print(report)
            found = True
sys.exit(1 if found else 0)
PY
