#!/usr/bin/env bash
# Installs what is missing, builds the program alone (optimised, no tests)
# into build-package/ and makes its Debian package there with CPack:
# build-package/brexovant_<version>-<revision>_amd64.deb, for
#   sudo apt-get install ./build-package/brexovant_<version>-<revision>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package
BUILD_DIR=build-package bash scripts/build.sh -DBREXOVANT_TESTS=OFF -DBREXOVANT_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_INSTALL_PREFIX=/usr
rm -f build-package/brexovant_*.deb
(cd build-package && cpack -G DEB)
ls build-package/brexovant_*.deb
