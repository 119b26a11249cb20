#!/usr/bin/env bash
# Installs what is missing, checks the sources' formatting, builds, and runs
# every test. Tests that open windows run on a virtual display; each test
# binary has its own HOME.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/check-format.sh
bash tools/build.sh -DCORVANE_WARNINGS_AS_ERRORS=ON
cd build
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --parallel "$(nproc)" --timeout 900
