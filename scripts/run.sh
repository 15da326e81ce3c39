#!/usr/bin/env bash
# Installs what is missing, builds and starts Brexovant.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BREXOVANT_TESTS_ARG="-DBREXOVANT_TESTS=OFF -DBREXOVANT_BENCH=OFF"
BUILD_DIR=build-app bash scripts/build.sh $BREXOVANT_TESTS_ARG
exec ./build-app/brexovant "$@"
