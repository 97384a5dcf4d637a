#!/usr/bin/env bash
# Builds the two release packages into dist/:
#   dist/Rowsmith-<version>-windows-x64.zip   Rowsmith.exe (the window, one static file), rowsmith-cli.exe,
#                                             examples/, README.txt, LICENSES/
#   dist/rowsmith_<version>_amd64.deb         the window and rowsmith-cli for Debian 12 / Ubuntu
# <version> is the CMake project version. Qt for Windows comes from tools/windows-qt.sh (built
# once per machine). Build folders: build/package-linux, build/package-windows. Then the zip's
# Rowsmith.exe is started under Xvfb + wine and runs a page, and the .deb's Rowsmith starts.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ pkg-config libicu-dev libcli11-dev libtomlplusplus-dev qt6-base-dev g++-mingw-w64-x86-64-posix
          dpkg-dev file zip unzip python3 xvfb xauth)

source tools/install-missing.sh

install_missing "${PACKAGES[@]}"
# cpack_into_dist BUILD GENERATOR PATTERN: packs BUILD, copies the package to dist/, prints its path.
cpack_into_dist() {
    local pkg
    (cd "$1" && cpack -G "$2" -B "$PWD/cpack" >/dev/null)
    pkg=$(find "$1/cpack" -maxdepth 1 -name "$3" -print -quit)
    [ -n "$pkg" ] || { echo "package: cpack made no $3" >&2; exit 1; }
    cp "$pkg" dist/
    echo "$pkg"
}

mkdir -p dist

echo "== the Linux package (build/package-linux)"
cmake -S . -B build/package-linux -G Ninja -DCMAKE_BUILD_TYPE=Release -DROWSMITH_APP=ON \
    -DROWSMITH_TESTS=OFF -DROWSMITH_BENCH=OFF >/dev/null
cmake --build build/package-linux --target Rowsmith rowsmith-cli
deb=$(cpack_into_dist build/package-linux DEB 'rowsmith_*_amd64.deb')

echo "== Qt for Windows"
qt=$(tools/windows-qt.sh)
notices=build/package-windows/notices
rm -rf "$notices"
tools/windows-qt.sh --notices "$notices"
mapfile -t qt_info < <(tools/windows-qt.sh --options)
qt_options=$(IFS=';'; echo "${qt_info[*]:2}")

echo "== the Windows package (build/package-windows)"
# The host's rcc compresses with zstd, which this Qt for Windows cannot read.
"$qt/bin/qt-cmake" -S . -B build/package-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DROWSMITH_APP=ON \
    -DROWSMITH_TESTS=OFF -DROWSMITH_BENCH=OFF -DCMAKE_AUTORCC_OPTIONS=--no-zstd \
    -DROWSMITH_NOTICES_DIR="$PWD/$notices" -DROWSMITH_QT_DEBIAN_VERSION="${qt_info[0]}" \
    -DROWSMITH_QT_OPTIONS="$qt_options" >/dev/null
cmake --build build/package-windows --target Rowsmith rowsmith-cli
zip=$(cpack_into_dist build/package-windows ZIP 'Rowsmith-*-windows-x64.zip')

echo "== check: the zip's Rowsmith.exe starts under wine and runs a page"
check=build/package-windows/check
rm -rf "$check"
mkdir -p "$check"
unzip -q "dist/$(basename "$zip")" -d "$check"
tools/windows-tests.sh --exe "$(find "$check" -name Rowsmith.exe -print -quit)"

echo "== check: the .deb's Rowsmith starts"
rm -rf build/package-linux/check
dpkg-deb -x "dist/$(basename "$deb")" build/package-linux/check
xvfb-run -a build/package-linux/check/usr/bin/Rowsmith --measure-startup
build/package-linux/check/usr/bin/rowsmith-cli --list >/dev/null

ls -l dist/"$(basename "$deb")" dist/"$(basename "$zip")"
