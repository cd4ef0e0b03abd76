#!/usr/bin/env bash
# Sets up this machine, builds the program, makes a new installation root from the shipped
# release unless one exists (--root DIR, else $LORQ_ROOT, else ~/lorq), and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" --parallel "$(nproc)" --target yanheng lorq_release
exec "$BUILD/src/yanheng" "$@"
