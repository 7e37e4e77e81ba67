#!/usr/bin/env bash
# bash dev.sh run   - install what is missing, build, start the program
# bash dev.sh test  - install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ make cmake pkg-config qt6-base-dev qt6-charts-dev qt6-multimedia-dev libqt6opengl6-dev libgl-dev
          libsqlite3-dev libsodium-dev libzip-dev googletest libgtest-dev libgmock-dev poppler-utils fonts-liberation2)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"

case "${1:-test}" in
  run)
    exec ./build/program/exe/veltranor ;;
  test)
    cd build
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" ;;
  *)
    echo "usage: bash dev.sh run|test" >&2; exit 2 ;;
esac
