#!/usr/bin/env bash
# Installs what is missing, builds the two plug-ins and the host tool in
# Release, and renders what a user tries first with each, writing WAV files
# to ./out: Kestrum compressing a drum loop, Pendrel echoing a short phrase.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
mkdir -p out
CORVANE_TARGETS="Kestrum_VST3 Pendrel_VST3 corvane-host" bash tools/build.sh > out/build.log 2>&1 \
    || { tail -n 40 out/build.log; exit 1; }
echo "Built the two VST3 plug-ins and the host tool (log: out/build.log)"
host=build/tools/corvane-host/corvane-host
kestrum="build/plugins/Kestrum_artefacts/Release/VST3/Corvane Kestrum.vst3"
pendrel="build/plugins/Pendrel_artefacts/Release/VST3/Corvane Pendrel.vst3"
export HOME="${DEMO_HOME:-$PWD/out/home}"
mkdir -p "$HOME"

# Keeps the lines that say what was set and what came out.
summary() { grep -E '^(set |input channel 0|output channel 0|after the input|wrote )' || true; }

echo "Kestrum: a drum loop at 120 bpm, peaks at -3 dBFS, compressed"
"$host" render "$kestrum" --signal drums:120:-3 --seconds 4 --preroll 0.1 --rate 48000 --block 512 \
    --set Threshold=0.7 --set Ratio=0.45 --set Attack=0.2 --out out/kestrum-drums.wav > out/kestrum.log
summary < out/kestrum.log
awk '/^gain against the input/ { gsub(/,/, ""); for (i = 1; i <= NF; ++i) { if ($i == "lowest") low = $(i + 1);
     if ($i == "mean") mean = $(i + 1) } printf "gain reduction: up to %.2f dB, %.2f dB on average while the drums play\n",
     -low, -mean }' out/kestrum.log

echo
echo "Pendrel: a four-note phrase at 120 bpm, echoed every dotted eighth with 50 % feedback"
"$host" render "$pendrel" --signal phrase:120:-6 --seconds 4 --preroll 0.1 --rate 48000 --block 512 --tempo 120 \
    --set "Delay Time=0.6" --set Feedback=0.5 --out out/pendrel-echoes.wav > out/pendrel.log
summary < out/pendrel.log
rm -f out/kestrum.log out/pendrel.log
