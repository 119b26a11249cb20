#!/usr/bin/env bash
# Pictures of both editors and renders of both products, taken through the
# host tool the way a DAW loads the built bundles, and a comparison of two
# such folders: a change that should not alter what users see or hear is
# shown to alter nothing, pixel for pixel and bit for bit.
#
#   tools/compare-faces.sh take <folder> [<build folder>]
#       writes <folder>/faces/*.png and <folder>/renders/*.wav from the
#       bundles in <build folder> (default: build); runs on a virtual display
#       of its own (xvfb-run) and with a HOME of its own, so that neither the
#       screen nor the options file of whoever runs it has a say
#   tools/compare-faces.sh compare <before> <after> [<build folder>]
#       lists every picture and render that differs (pictures: how many
#       pixels; renders: byte for byte) or is in one folder only; exit code 0
#       when everything is the same, 1 when not
#
# The pictures: both editors in both skins at 100 %, 150 % and 200 % with the
# modulation panel shown and hidden (a rack cabled to knobs, a switch and
# modulator knobs, tools/faces/*Rack.xml), each product as a new instance
# shows itself, and Kestrum compressing noise. They are drawn without OpenGL,
# whose frames a capture can catch half drawn, and with Kestrum's display
# off: it draws how levels moved while the editor was open, which differs
# from run to run. While Kestrum compresses, its meters move with the noise:
# a <picture>.ignore file beside it names the areas compare leaves out. The
# renders: each product with several settings, block sizes and rates, with
# and without the rack (Pendrel without jitter, whose noise each instance
# seeds afresh).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"

usage()
{
    sed -n '/^#   tools/,/^#$/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

[ $# -ge 2 ] || usage
command="$1"
shift

findHost()
{
    local build="$1"
    host="$build/tools/corvane-host/corvane-host"
    [ -x "$host" ] || { echo "compare-faces: no host tool at $host (build corvane-host first)" >&2; exit 2; }
}

take()
{
    local out="$1" build="${2:-$root/build}"
    build="$(cd "$build" && pwd)"
    findHost "$build"

    local kestrum="$build/plugins/Kestrum_artefacts/Release/VST3/Corvane Kestrum.vst3"
    local pendrel="$build/plugins/Pendrel_artefacts/Release/VST3/Corvane Pendrel.vst3"
    [ -d "$kestrum" ] && [ -d "$pendrel" ] || { echo "compare-faces: build both bundles first" >&2; exit 2; }

    # The screen is large enough for the largest editor at 200 %, and the
    # pointer, which starts in its middle, lies outside every editor: no
    # control is hovered and no tooltip opens.
    if [ "${CORVANE_FACES_ON_OWN_DISPLAY:-}" != 1 ]; then
        exec env CORVANE_FACES_ON_OWN_DISPLAY=1 xvfb-run -a -s "-screen 0 2560x2048x24" \
            bash "${BASH_SOURCE[0]}" take "$out" "$build"
    fi

    mkdir -p "$out/faces" "$out/renders"
    out="$(cd "$out" && pwd)"
    local log="$out/log.txt"
    : > "$log"

    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    export HOME="$work/home"
    unset XDG_CONFIG_HOME
    mkdir -p "$HOME"

    run()
    {
        echo "+ corvane-host $*" >> "$log"
        "$host" "$@" >> "$log" 2>&1 || { echo "compare-faces: failed: corvane-host $* (see $log)" >&2; exit 1; }
    }

    local product bundle rack skin dark scale panel state
    for product in Kestrum Pendrel; do
        if [ "$product" = Kestrum ]; then bundle="$kestrum"; else bundle="$pendrel"; fi
        rack="$here/faces/${product}Rack.xml"
        sed 's/isModulationVisible="1"/isModulationVisible="0"/' "$rack" > "$work/${product}RackHidden.xml"
        local noDisplay=()
        [ "$product" = Kestrum ] && noDisplay=(--option EnableDisplay=0)

        for skin in dark light; do
            if [ "$skin" = dark ]; then dark=1; else dark=0; fi
            echo "pictures: $product, $skin skin"

            run snapshot "$bundle" --option EnableOpenGL=0 --option "DarkMode=$dark" "${noDisplay[@]}" \
                --out "$out/faces/$product-$skin-new.png"

            for scale in 1 1.5 2; do
                for panel in panel nopanel; do
                    if [ "$panel" = panel ]; then state="$rack"; else state="$work/${product}RackHidden.xml"; fi
                    run snapshot "$bundle" --state "$state" --option EnableOpenGL=0 --option "DarkMode=$dark" \
                        "${noDisplay[@]}" --scale "$scale" --out "$out/faces/$product-$skin-$scale-$panel.png"
                done
            done
        done
    done

    for skin in dark light; do
        if [ "$skin" = dark ]; then dark=1; else dark=0; fi
        # The meters and channel dots follow the noise as it plays: compare
        # leaves them out.
        printf '%s\n' "# x,y,w,h: the input and output meters, the input selector's channel dots" \
            "6,46,7,232" "257,46,7,232" "5,284,86,24" \
            > "$out/faces/Kestrum-$skin-compressing.ignore"
        run snapshot "$kestrum" --signal noise:-6:7 --set Threshold=0.625 --set Ratio=0.42 --option EnableOpenGL=0 \
            --option "DarkMode=$dark" --option EnableDisplay=0 --wait 1500 \
            --out "$out/faces/Kestrum-$skin-compressing.png"
    done

    echo "renders"
    local common=(--bits 32 --seconds 2 --preroll 0.1)
    run render "$kestrum" "${common[@]}" --signal noise:-6:1 --set Threshold=0.625 --set Ratio=0.42 \
        --out "$out/renders/Kestrum-compressing.wav"
    run render "$kestrum" "${common[@]}" --signal drums:100:-3 --state "$here/faces/KestrumRack.xml" \
        --out "$out/renders/Kestrum-rack.wav"
    sed 's/presetName="Faces"/presetName="Faces" Sidechain="Sidechain"/' "$here/faces/KestrumRack.xml" \
        > "$work/KestrumRackSidechain.xml"
    run render "$kestrum" "${common[@]}" --signal drums:120:0 --sidechain noise:-12:3 --block 17 --rate 44100 \
        --state "$work/KestrumRackSidechain.xml" --option Limiter=1 --option AverageStereo=0 \
        --out "$out/renders/Kestrum-rack-sidechain-limiter.wav"
    run render "$kestrum" "${common[@]}" --signal sine:220:-6 --block 333 --rate 96000 --set Attack=0.7 \
        --set Knee=1 --set Color=0.8 --set "Color Mode=1" --tempo 87 --out "$out/renders/Kestrum-colour.wav"
    run render "$pendrel" "${common[@]}" --signal phrase:120:-6 --out "$out/renders/Pendrel-new.wav"
    run render "$pendrel" "${common[@]}" --signal phrase:97:-3 --tempo 97 --state "$here/faces/PendrelRack.xml" \
        --out "$out/renders/Pendrel-rack.wav"
    run render "$pendrel" "${common[@]}" --signal impulse:-3 --block 33 --rate 96000 --set "Spread Mode=1" \
        --set Feedback=0.8 --set "Delay R Time=0.3" --set "Tempo Sync=0" --out "$out/renders/Pendrel-independent.wav"
    run render "$pendrel" "${common[@]}" --signal noise:-12:5 --stopped --block 64 \
        --state "$here/faces/PendrelRack.xml" --set "Filter Mode=1" --out "$out/renders/Pendrel-rack-stopped.wav"

    echo "wrote $(ls "$out/faces"/*.png | wc -l) pictures and $(ls "$out/renders" | wc -l) renders to $out"
}

compare()
{
    local before="$1" after="$2" build="${3:-$root/build}"
    findHost "$build"
    [ -d "$before" ] && [ -d "$after" ] || { echo "compare-faces: compare needs two folders" >&2; exit 2; }

    local differing=0 same=0 name result
    while IFS= read -r name; do
        if [ ! -f "$before/$name" ]; then
            echo "$name: only in $after"
            differing=$((differing + 1))
        elif [ ! -f "$after/$name" ]; then
            echo "$name: only in $before"
            differing=$((differing + 1))
        elif [[ "$name" == *.png ]]; then
            local ignore="${name%.png}.ignore"
            ignore="$([ -f "$before/$ignore" ] && grep -v '^#' "$before/$ignore" | tr '\n' ' ' || true)"
            local status=0
            result="$("$host" compare "$before/$name" "$after/$name" --ignore "$ignore")" || status=$?
            if [ "$status" -eq 0 ]; then
                same=$((same + 1))
            elif [ "$status" -eq 1 ]; then
                echo "$name: $result"
                differing=$((differing + 1))
            else
                echo "compare-faces: cannot compare $name" >&2
                exit 2
            fi
        elif cmp -s "$before/$name" "$after/$name"; then
            same=$((same + 1))
        else
            echo "$name: differs ($(cmp "$before/$name" "$after/$name" | head -n 1))"
            differing=$((differing + 1))
        fi
    done < <({ (cd "$before" && find faces renders -type f 2>/dev/null); (cd "$after" && find faces renders -type f 2>/dev/null); } | sort -u)

    if [ "$differing" -eq 0 ]; then
        echo "all $same the same"
        return 0
    fi

    echo "$differing differ, $same the same"
    return 1
}

case "$command" in
    take) take "$@" ;;
    compare) [ $# -ge 2 ] || usage; compare "$@" ;;
    *) usage ;;
esac
