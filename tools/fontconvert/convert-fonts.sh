#!/usr/bin/env bash
# Converts the five stand-in faces into resources/fonts. Run once by hand when
# a face changes, after building cv-fontconvert; the build itself only reads the
# converted data. The faces come from Debian's font packages:
#   fonts-lato, fonts-league-spartan, fonts-inconsolata, fonts-jura, fonts-open-sans
set -euo pipefail
cd "$(dirname "$0")/../.."
tool=${1:-build/tools/fontconvert/cv-fontconvert}
out=resources/fonts

"$tool" /usr/share/fonts/truetype/lato/Lato-Regular.ttf "NewMedia" "$out/NewMedia.inc"
"$tool" /usr/share/fonts/opentype/league-spartan/LeagueSpartan-Regular.otf "Futura" "$out/Futura.inc"
"$tool" /usr/share/fonts/truetype/inconsolata/Inconsolata.otf "Inconsolata" "$out/Inconsolata.inc"
"$tool" /usr/share/fonts/opentype/jura/Jura-Regular.otf "Metallophile Sp8" "$out/Metallophile.inc"
"$tool" /usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf "LFT Etica" "$out/Etica.inc"
