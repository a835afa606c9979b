#!/usr/bin/env bash
# Installs what is missing, builds the catalogue and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
if [ -x build/app/filomark ]; then
  exec build/app/filomark "$@"
fi
exec build/tools/filomark-sql --version
