#!/usr/bin/env bash
# Installs what is missing to build and run Brexovant (no test tools, no
# servers), builds it without its tests and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=build-app bash scripts/build.sh -DBREXOVANT_TESTS=OFF -DBREXOVANT_BENCH=OFF
exec ./build-app/brexovant "$@"
