#!/usr/bin/env bash
# Installs what the build, the tests, the format check and the demo need from
# Debian's packages.
# Does nothing when everything is already there.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config git
    clang-format
    juce-modules-source
    libgtest-dev libgmock-dev
    xvfb xauth libgl1-mesa-dri
    lsp-plugins-lv2 calf-plugins x42-plugins zam-plugins
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
