#!/usr/bin/env bash
# Writes `rotu --help` into the README between its usage markers, so the README's command list is
# the tool's own (a test compares the two). Usage: tools/readme-usage.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
rotu=${1:-build}/src/app/rotu/rotu
usage=$("$rotu" --help 2>/dev/null)
python3 - "$usage" <<'PY'
import sys
usage = sys.argv[1]
text = open("README.md", encoding="utf-8").read()
begin, end = "<!-- rotu --help -->\n```text\n", "```\n<!-- end of rotu --help -->"
start = text.index(begin) + len(begin)
stop = text.index(end)
open("README.md", "w", encoding="utf-8").write(text[:start] + usage + "\n" + text[stop:])
PY
