#!/usr/bin/env bash
# Installs what is missing, builds in Release, and renders a demo signal
# through both plug-ins with the host tool, writing WAV files to ./out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
mkdir -p out
host=build/tools/corvane-host/corvane-host
kestrum="build/plugins/Kestrum_artefacts/Release/VST3/Corvane Kestrum.vst3"
pendrel="build/plugins/Pendrel_artefacts/Release/VST3/Corvane Pendrel.vst3"
export HOME="${DEMO_HOME:-$PWD/out/home}"
mkdir -p "$HOME"
"$host" info "$kestrum"
"$host" info "$pendrel"
"$host" render "$kestrum" --signal sine:440:-12 --seconds 4 --preroll 0.1 --rate 48000 --block 512 --out out/kestrum-sine.wav
"$host" render "$pendrel" --signal impulse --seconds 4 --preroll 0.1 --rate 48000 --block 512 --tempo 120 --out out/pendrel-impulse.wav
echo "Demo renders written to $(pwd)/out"
