#!/usr/bin/env bash
# Fails, listing them, if any of the project's C++ sources is not formatted as
# .clang-format says; tools/format.sh formats them.
set -euo pipefail
exec bash "$(dirname "$0")/format.sh" --check "$@"
