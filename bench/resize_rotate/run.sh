#!/bin/sh
# Installs OpenCV and libvips for the comparison, builds the benchmark with the bench preset and runs it.
# Usage: bench/resize_rotate/run.sh [repetitions]
set -eu
cd "$(dirname "$0")/../.."
if ! dpkg -s libopencv-dev libvips-dev >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
    $SUDO apt-get install -y --no-install-recommends libopencv-dev libvips-dev
fi
export CCACHE_BASEDIR="$PWD"
cmake --preset bench >/dev/null
cmake --build --preset bench -j4 --target bench_resize_rotate
exec build-bench/bin/bench_resize_rotate "${1:-3}"
