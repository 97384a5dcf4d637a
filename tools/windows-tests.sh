#!/usr/bin/env bash
# Cross-builds the core, the generators, rowsmith-cli.exe and their tests for Windows
# (mingw-w64, static runtime), runs the tests under wine (one CTest entry per test
# binary), and compares the Windows build with a Linux build of the same tree on every
# sample sheet and code page. Then the window: against a static Qt for Windows
# (tools/windows-qt.sh, built once per machine) it builds Rowsmith.exe and the window's
# tests, runs them under wine on Qt's offscreen platform, and checks the real Windows
# window under Xvfb + wine. Exits non-zero when a build or a test fails.
#
#   tools/windows-tests.sh          rowsmith-cli.exe ends up in build/mingw/, Rowsmith.exe in build/mingw-app/app/
#
# A machine with fewer than 8 cores and no Qt for Windows in its cache skips only the window's
# part (building Qt there would take too long); ROWSMITH_WINDOW=1 builds Qt anyway.
set -uo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ pkg-config libicu-dev libcli11-dev libtomlplusplus-dev libgtest-dev googletest
          g++-mingw-w64-x86-64-posix wine64 fonts-wine fonts-dejavu-core qt6-base-dev xvfb x11-utils imagemagick
          python3)
# Every test binary of the core, the key/value splitter, the command line and the golden
# cases, and the Windows-only ones (windows_same_tests is the Linux side of the comparison).
mapfile -t WINDOWS_TESTS < <(sed -n 's/^ *rowsmith_test(NAME \([A-Za-z0-9_]*\).*/\1/p' \
    tests/core/CMakeLists.txt tests/convert/CMakeLists.txt tests/cli/CMakeLists.txt tests/golden/CMakeLists.txt)
WINDOWS_TESTS+=(windows_tests windows_utf8_tests)

source tools/install-missing.sh

install_missing "${PACKAGES[@]}" || { echo "windows-tests: cannot install ${PACKAGES[*]}" >&2; exit 1; }

WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine || true)
[ -n "$WINE" ] || { echo "windows-tests: no wine found" >&2; exit 1; }
WINESERVER="${WINE%wine64}wineserver"
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver || echo wineserver)

export WINEPREFIX="$PWD/build/mingw/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
failed=0
# Under heavy load wine now and then fails to start a program at all (exit 1, no output): a
# test entry that fails is run once more, so only a failure that repeats fails the run.
WINE_RETRY="--repeat until-pass:2"
step() { echo "== $*"; }

# The window's tests, from tests/app/CMakeLists.txt (the Windows build adds its own there).
mapfile -t WINDOW_TESTS < <(sed -n 's/^ *window_test(NAME \([A-Za-z0-9_]*\).*/\1/p' tests/app/CMakeLists.txt)
CAPTION="CSV file to TORVEX data files 0.85"

# A path as programs under wine see it: drive Z: is the root of the file system.
wine_path() {
    local p
    p=$(realpath "$1")
    echo "Z:${p//\//\\}"
}

# The size of the top-level X window named CAPTION, "WxH", once it is up (at most 60 s).
x_window_size() {
    local i line
    for ((i = 0; i < 300; i++)); do
        line=$(xwininfo -name "$CAPTION" 2>/dev/null) && {
            awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}' <<<"$line"
            return 0
        }
        sleep 0.2
    done
    return 1
}

# Rowsmith.exe, the window's tests and the programs that drive the real window, against Qt for
# Windows (build/mingw-app); the Linux window and command line beside them (build/win-host).
build_window() {  # Qt prefix
    local qt="$1" app=build/mingw-app
    step "configure and build the window for Windows against $qt ($app)"
    # The host's rcc compresses with zstd, which this Qt for Windows cannot read.
    "$qt/bin/qt-cmake" -S . -B "$app" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROWSMITH_APP=ON -DROWSMITH_BENCH=OFF -DROWSMITH_WERROR=ON \
        -DCMAKE_AUTORCC_OPTIONS=--no-zstd >/dev/null || return 1
    cmake --build "$app" --target Rowsmith rowsmith-cli windows_real_window press-window "${WINDOW_TESTS[@]}" -- -k 0 ||
        return 1
    cmake -S . -B build/win-host -G Ninja -DCMAKE_BUILD_TYPE=Release -DROWSMITH_APP=ON -DROWSMITH_BENCH=OFF -DROWSMITH_WERROR=ON \
        -DROWSMITH_WINDOWS_BUILD="$PWD/build/mingw" -DROWSMITH_WINE="$WINE" >/dev/null || return 1
    cmake --build build/win-host --target Rowsmith rowsmith-cli
}

window_part() {
    local qt
    if qt=$(tools/windows-qt.sh --check); then
        :
    elif (($(nproc) >= 8)) || [ "${ROWSMITH_WINDOW:-}" = 1 ]; then
        step "build Qt for Windows (once per machine, kept in ~/.cache/rowsmith)"
        qt=$(tools/windows-qt.sh) || return 1
    else
        echo "windows-tests: $(nproc) cores, and no Qt for Windows in the cache: the Windows window's tests are skipped (building Qt needs 8 cores to fit the time; ROWSMITH_WINDOW=1 builds it anyway)"
        return 0
    fi
    local bad=0 app=build/mingw-app
    build_window "$qt" || return 1

    "$WINESERVER" -p >/dev/null 2>&1 </dev/null || true
    "$WINE" wineboot >/dev/null 2>&1 </dev/null || true
    step "the window's tests under wine (offscreen)"
    local names
    names=$(IFS='|'; echo "${WINDOW_TESTS[*]}")
    ctest --test-dir "$app" --output-on-failure --no-tests=error -j "$(nproc)" $WINE_RETRY -R "^($names)\$" || bad=1
    "$WINESERVER" -k >/dev/null 2>&1 || true

    step "the real Windows window under Xvfb + wine"
    real_window "$app" "$app/app/Rowsmith.exe" || bad=1
    return $bad
}

real_window() {  # build dir of the Windows window, the Rowsmith.exe to drive
    local app="$1" exe="$2" bad=0 work display xvfb pid linux_size win_size
    work="$app/real-window"
    rm -rf "$work"
    mkdir -p "$work/out" "$work/expected" "$work/shots" "$work/exe-out"
    exec 8>"$work/display"
    Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    display=":$(head -1 "$work/display")"
    exec 8>&-
    export DISPLAY="$display"
    # A wine server started without this display would keep its desktop off it.
    "$WINESERVER" -k >/dev/null 2>&1 || true

    # The Linux window's size, as the X server has it.
    build/win-host/app/Rowsmith &
    pid=$!
    linux_size=$(x_window_size) || { echo "windows-tests: the Linux window did not come up" >&2; bad=1; }
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null

    # The files of the page that the checks run, as the Linux command line writes them.
    local codepage=1252
    build/win-host/rowsmith-cli convert --input examples/convert/units.csv --output "$work/expected" \
        --codepage "windows-$codepage" || bad=1

    # The window on Qt's Windows platform: native caption, border, size, clicks, dialogs, and
    # where its controls are (for driving Rowsmith.exe below).
    ROWSMITH_SHEET=$(wine_path examples/convert/units.csv) ROWSMITH_OUT=$(wine_path "$work/out") \
    ROWSMITH_EXPECTED=$(wine_path "$work/expected") ROWSMITH_SHOTS=$(wine_path "$work/shots") \
    ROWSMITH_PLACES=$(wine_path "$work")\\places.txt \
    ROWSMITH_SIZE="$linux_size" ROWSMITH_CODEPAGE="$codepage" WINEQT_QPA_PLATFORM=windows \
        timeout 300 "$WINE" "$(find "$app/tests" -name windows_real_window.exe -print -quit)" || bad=1

    # Rowsmith.exe itself: it starts with its caption and size, and a page run by typing into
    # its fields and clicking writes the command line's files.
    "$WINE" "$exe" >"$work/Rowsmith.log" 2>&1 &
    pid=$!
    if win_size=$(x_window_size); then
        sleep 2
        import -window root "$work/shots/Rowsmith.exe.png" 2>/dev/null || true
        if [ "$win_size" = "$linux_size" ]; then
            echo "Rowsmith.exe: a window \"$CAPTION\" of $win_size, as on Linux"
        else
            echo "windows-tests: Rowsmith.exe's window is $win_size, the Linux window $linux_size" >&2
            bad=1
        fi
        timeout 120 "$WINE" "$(find "$app/tests" -name press-window.exe -print -quit)" "$(wine_path "$work")\\places.txt" \
            "$(wine_path examples/convert/units.csv)" "$(wine_path "$work/exe-out")" >/dev/null || bad=1
        local want
        want=$(find "$work/expected" -type f | wc -l)
        for _ in $(seq 100); do
            [ "$(find "$work/exe-out" -type f | wc -l)" -ge "$want" ] && break
            sleep 0.2
        done
        sleep 1
        if diff -r "$work/expected" "$work/exe-out" >/dev/null; then
            echo "Rowsmith.exe: typed fields and clicks on \"Convert\" wrote the command line's $want files"
        else
            echo "windows-tests: Rowsmith.exe's run differs from the command line's ($work/exe-out, $work/expected)" >&2
            bad=1
        fi
    else
        echo "windows-tests: $exe shows no window \"$CAPTION\"" >&2
        cat "$work/Rowsmith.log" >&2
        bad=1
    fi
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    "$WINESERVER" -k >/dev/null 2>&1 || true
    kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
    unset DISPLAY
    echo "screenshots of the Windows window: $work/shots/"
    return $bad
}

# tools/windows-tests.sh --exe PATH: only the checks of the real window, on that Rowsmith.exe
# (./dev package runs them on the zip's).
if [ "${1:-}" = "--exe" ]; then
    exe=$(realpath "$2")
    qt=$(tools/windows-qt.sh) || exit 1
    build_window "$qt" || exit 1
    [ -f "$WINEPREFIX/system.reg" ] || { mkdir -p "$WINEPREFIX"; timeout 300 "$WINE" wineboot --init >/dev/null 2>&1; }
    cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    real_window build/mingw-app "$exe"
    exit
fi

step "configure and build for Windows (build/mingw)"
cmake --preset mingw >/dev/null || exit 1
# Keep going past a test binary that does not build, so that the others still run.
cmake --build --preset mingw --target rowsmith-cli codepage-dump "${WINDOWS_TESTS[@]}" -- -k 0 || failed=1

step "configure and build the Linux side of the comparison (build/win-host)"
cmake -S . -B build/win-host -G Ninja -DCMAKE_BUILD_TYPE=Release -DROWSMITH_APP=ON -DROWSMITH_BENCH=OFF -DROWSMITH_WERROR=ON \
    -DROWSMITH_WINDOWS_BUILD="$PWD/build/mingw" -DROWSMITH_WINE="$WINE" >/dev/null || exit 1
cmake --build build/win-host --target rowsmith-cli windows_same_tests || failed=1

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    step "create the wine prefix"
    mkdir -p "$WINEPREFIX"
    timeout 300 "$WINE" wineboot --init >/dev/null 2>&1 || { echo "windows-tests: wineboot failed" >&2; exit 1; }
fi
# Wine's own fonts where its programs look for them: Tahoma stands in for the dialog font of Windows.
cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
# One wine server for the whole run, and wine's own services started here: started by
# a test, they would hold its output pipe open and CTest would wait for them.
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
    ctest --preset mingw -j "$(nproc)" $WINE_RETRY -R "^($names)\$" || failed=1
fi

step "Windows and Linux give the same bytes"
ctest --test-dir build/win-host --output-on-failure --no-tests=error $WINE_RETRY -R '^SameOnWindows\.' || failed=1

"$WINESERVER" -k >/dev/null 2>&1 || true

window_part || failed=1

if ((failed)); then
    echo "windows-tests: FAILED" >&2
    exit 1
fi
echo "windows-tests: all passed; rowsmith-cli.exe is build/mingw/rowsmith-cli.exe"
