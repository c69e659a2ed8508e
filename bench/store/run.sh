#!/usr/bin/env bash
# Mail store figures beside cat(1) and dd(1) measured in the same run. Builds nothing:
# bench/run builds into $BUILD_DIR.
set -euo pipefail
exec "${BUILD_DIR:?}/bench/store/store_bench"
