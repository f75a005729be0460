#!/usr/bin/env bash
# The README's table of packages is the list tools/ensure-deps installs, row for row.
set -euo pipefail
clone=$1
wanted=$("$clone/tools/ensure-deps" --table)
shown=$(sed -n '/^| set | package | for |$/,/^$/p' "$clone/README.md" | sed '/^$/d')
if [ "$wanted" != "$shown" ]; then
    echo "README.md's table of packages differs from tools/ensure-deps --table:"
    diff <(echo "$wanted") <(echo "$shown") || true
    exit 1
fi
echo "ok"
