#!/usr/bin/env bash
# Cross-builds the core, the generators, rowsmith-cli.exe and their tests for Windows
# (mingw-w64, static runtime), runs the tests under wine (one CTest entry per test
# binary), and compares the Windows build with a Linux build of the same tree on every
# sample sheet and code page. Exits non-zero when a build or a test fails.
#
#   tools/windows-tests.sh          rowsmith-cli.exe ends up in build/mingw/
set -uo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ pkg-config libicu-dev libcli11-dev libgtest-dev googletest
          g++-mingw-w64-x86-64-posix wine64)
# Every test binary of the core, the key/value splitter and the command line, and the
# Windows-only ones (windows_same_tests is the Linux side of the comparison).
mapfile -t WINDOWS_TESTS < <(sed -n 's/^ *rowsmith_test(NAME \([A-Za-z0-9_]*\).*/\1/p' \
    tests/core/CMakeLists.txt tests/convert/CMakeLists.txt tests/cli/CMakeLists.txt)
WINDOWS_TESTS+=(windows_tests windows_utf8_tests)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
    ((${#missing[@]})) || return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_missing || { echo "windows-tests: cannot install ${PACKAGES[*]}" >&2; exit 1; }

WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine || true)
[ -n "$WINE" ] || { echo "windows-tests: no wine found" >&2; exit 1; }

export WINEPREFIX="$PWD/build/mingw/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
failed=0
step() { echo "== $*"; }

step "configure and build for Windows (build/mingw)"
cmake --preset mingw >/dev/null || exit 1
# Keep going past a test binary that does not build, so that the others still run.
cmake --build --preset mingw --target rowsmith-cli codepage-dump "${WINDOWS_TESTS[@]}" -- -k 0 || failed=1

step "configure and build the Linux side of the comparison (build/win-host)"
cmake -S . -B build/win-host -G Ninja -DCMAKE_BUILD_TYPE=Release -DROWSMITH_APP=OFF -DROWSMITH_BENCH=OFF \
    -DROWSMITH_WINDOWS_BUILD="$PWD/build/mingw" -DROWSMITH_WINE="$WINE" >/dev/null || exit 1
cmake --build build/win-host --target rowsmith-cli windows_same_tests || failed=1

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    step "create the wine prefix"
    mkdir -p "$WINEPREFIX"
    timeout 300 "$WINE" wineboot --init >/dev/null 2>&1 || { echo "windows-tests: wineboot failed" >&2; exit 1; }
fi
# One wine server for the whole run, and wine's own services started here: started by
# a test, they would hold its output pipe open and CTest would wait for them.
WINESERVER="${WINE%wine64}wineserver"
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver || echo wineserver)
"$WINESERVER" -p >/dev/null 2>&1 </dev/null || true
"$WINE" wineboot >/dev/null 2>&1 </dev/null || true

step "tests of the Windows programs under wine"
built=()
for t in "${WINDOWS_TESTS[@]}"; do
    if [ -n "$(find build/mingw/tests -name "$t.exe" -print -quit)" ]; then
        built+=("$t")
    else
        echo "windows-tests: $t did not build" >&2
        failed=1
    fi
done
if ((${#built[@]})); then
    names=$(IFS='|'; echo "${built[*]}")
    ctest --preset mingw -j "$(nproc)" -R "^($names)\$" || failed=1
fi

step "Windows and Linux give the same bytes"
ctest --test-dir build/win-host --output-on-failure --no-tests=error -R '^SameOnWindows\.' || failed=1

"$WINESERVER" -k >/dev/null 2>&1 || true

if ((failed)); then
    echo "windows-tests: FAILED" >&2
    exit 1
fi
echo "windows-tests: all passed; rowsmith-cli.exe is build/mingw/rowsmith-cli.exe"
