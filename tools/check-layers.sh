#!/usr/bin/env bash
# Checks which way the source folders include one another: each layer looks
# only at the layers beneath it, so that the framework builds without the
# modulation system, processor code without editor code, and the
# benchmarks without the tests.
#
#   tools/check-layers.sh            lists every include that crosses a rule;
#                                    exit code 1 when there is one
#   tools/check-layers.sh --graph    prints the folder-level include graph
#                                    (how many includes go from which folder to
#                                    which), for a reader or a review
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# The folder an include names or a file lies in: the top folder, and the
# framework's subfolder beneath it.
folderOf()
{
    case "$1" in
        framework/*/*) echo "$1" | cut -d/ -f1-2 ;;
        */*) echo "$1" | cut -d/ -f1 ;;
        *) echo "." ;;
    esac
}

# Every include of the repository's own headers: "file<TAB>included path".
includes()
{
    find gam platform framework modulation kestrum pendrel plugins tools tests bench \
        \( -name '*.h' -o -name '*.cpp' -o -name '*.mm' \) -print0 |
        xargs -0 grep -H -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' |
        sed 's/:[[:space:]]*#[[:space:]]*include[[:space:]]*"/\t/; s/"$//'
}

if [ "${1:-}" = "--graph" ]; then
    includes | while IFS=$'\t' read -r file included; do
        from="$(folderOf "$file")"
        to="$(folderOf "$included")"
        [ "$from" != "$to" ] && echo "$from -> $to"
    done | sort | uniq -c | awk '{ printf "%-28s %-4s %-28s %5d\n", $2, $3, $4, $1 }'
    exit 0
fi

# Folder (a prefix of the file's path), what its files must not include (an
# extended regular expression on the included path) and why, split by @.
rules=(
    "gam/@^(framework|modulation|kestrum|pendrel|platform|plugins|tools|tests|bench)/@the DSP kit stands alone"
    "framework/@^(modulation|kestrum|pendrel|plugins|tools|tests|bench)/@the framework builds without the modulation system and the products; what it needs of modulation it declares itself"
    "framework/dsp/@^framework/(processor|editor|controls|lookandfeel)/@DSP helpers know no processor or user interface"
    "framework/processor/@^framework/(editor|controls|lookandfeel)/@processor code knows editors only through what it declares itself"
    "modulation/@^(kestrum|pendrel|plugins|tools|tests|bench)/@the modulation system serves both products alike"
    "kestrum/@^(pendrel|plugins|tools|tests|bench)/@a product knows no other product"
    "pendrel/@^(kestrum|plugins|tools|tests|bench)/@a product knows no other product"
    "bench/@^tests/@benchmarks share fixtures with the tests through libraries outside tests/"
)

crossings=0

while IFS=$'\t' read -r file included; do
    for rule in "${rules[@]}"; do
        IFS='@' read -r folder forbidden reason <<< "$rule"

        if [[ "$file" == "$folder"* ]] && [[ "$included" =~ $forbidden ]]; then
            echo "$file includes $included: $reason"
            crossings=$((crossings + 1))
        fi
    done
done < <(includes)

if [ "$crossings" -gt 0 ]; then
    echo "$crossings includes cross the layers"
    exit 1
fi

echo "every include looks down the layers"
