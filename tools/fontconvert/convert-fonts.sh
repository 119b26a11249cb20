#!/usr/bin/env bash
# Converts the five stand-in faces into resources/fonts. Run once by hand when
# a face changes, after building cv-fontconvert; the build itself only reads the
# converted data. The faces come from Debian's font packages:
#   fonts-lato, fonts-beteckna, fonts-inconsolata, fonts-jura, fonts-open-sans
# The stand-in for "Futura" is chosen for its widths: the captions the editors
# give it fit the boxes they are drawn in (tests/framework/lookandfeel's
# caption table measures them).
set -euo pipefail
cd "$(dirname "$0")/../.."
tool=${1:-build/tools/fontconvert/cv-fontconvert}
out=resources/fonts

"$tool" /usr/share/fonts/truetype/lato/Lato-Regular.ttf "NewMedia" "$out/NewMedia.inc"
"$tool" /usr/share/fonts/truetype/beteckna/BetecknaGS.ttf "Futura" "$out/Futura.inc"
"$tool" /usr/share/fonts/truetype/inconsolata/Inconsolata.otf "Inconsolata" "$out/Inconsolata.inc"
"$tool" /usr/share/fonts/opentype/jura/Jura-Regular.otf "Metallophile Sp8" "$out/Metallophile.inc"
"$tool" /usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf "LFT Etica" "$out/Etica.inc"
