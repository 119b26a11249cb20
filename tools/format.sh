#!/usr/bin/env bash
# Formats the project's own C++ sources in place with clang-format and the
# layout in .clang-format. With --check, changes nothing: lists the files that
# are not formatted and fails if there are any (tools/check-format.sh).
# Files may be named after the option (relative to the project root); by default
# every tracked .cpp and .h is taken, except embedded data (resources/).
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
if [ "${1:-}" = "--check" ]; then
    check=true
    shift
fi

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
    echo "$clang_format not found: install the clang-format package (tools/install-deps.sh does)" >&2
    exit 2
fi

files=()
if [ $# -gt 0 ]; then
    files=("$@")
else
    if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        echo "not a git work tree: name the files to format" >&2
        exit 2
    fi
    while IFS= read -r -d '' f; do
        files+=("$f")
    done < <(git ls-files -z -- '*.cpp' '*.h' ':!:resources/')
fi

if [ ${#files[@]} -eq 0 ]; then
    exit 0
fi

if ! $check; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$clang_format" -i --style=file
    exit 0
fi

# clang-format names each file it would change in a warning; if clang-format
# itself fails (a file it cannot read, a crash), so does the check.
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$clang_format" --dry-run --style=file 2>"$report"; then
    cat "$report" >&2
    echo "$clang_format failed" >&2
    exit 2
fi

unformatted=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' "$report" | sort -u)

if [ -n "$unformatted" ]; then
    echo "$(printf '%s\n' "$unformatted" | wc -l) file(s) not formatted as .clang-format says ($("$clang_format" --version)):" >&2
    printf '%s\n' "$unformatted" | sed 's/^/    /' >&2
    echo "Run bash tools/format.sh to format them." >&2
    exit 1
fi
