#!/usr/bin/env bash
# Installs what is missing, builds Rovatune and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DVTR_BUILD_TESTS=OFF >/dev/null
cmake --build build --target rovatune
exec ./build/app/rovatune "$@"
