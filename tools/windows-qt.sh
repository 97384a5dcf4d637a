#!/usr/bin/env bash
# Builds a static Qt 6 (qtbase) for 64-bit Windows with mingw-w64, from Debian's qt6-base
# source package of the same version as the host's qt6-base-dev (the cross build runs the
# host's moc, rcc and uic). The result is cached outside the checkout, once per machine:
#
#   ~/.cache/rowsmith/qt-<version>-<key>/prefix     the installed Qt (bin/qt-cmake configures against it)
#   ~/.cache/rowsmith/qt-<version>-<key>/stamp      written last: without it the folder is rebuilt
#
# <key> is a hash of the configure options, the toolchain and the compiler, so a change to
# any of them builds a new Qt beside the old one.
#
#   tools/windows-qt.sh           builds if needed, then prints the prefix
#   tools/windows-qt.sh --check   prints the prefix if the cache is complete, else fails; builds nothing
#   tools/windows-qt.sh --options prints the Debian version of the source, then the configure options
#   tools/windows-qt.sh --notices DIR   writes the licence notices of what the programs carry into DIR
#
# ROWSMITH_CACHE moves the cache; ROWSMITH_JOBS sets the build's parallel jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build qt6-base-dev g++-mingw-w64-x86-64-posix xz-utils)

# Only what the window needs. Facts of 6.4.2: Debian's source has no wintab header (tablet
# events off); the Windows platform plugin does not compile without OpenGL.
QT_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=ON -DINPUT_openssl=no
    -DFEATURE_system_zlib=OFF -DFEATURE_tabletevent=OFF -DFEATURE_opengl=ON -DINPUT_opengl=desktop
)

die() { echo "windows-qt: $*" >&2; exit 1; }

host_qt_version() {  # the Debian version of the host tools, e.g. 6.4.2+dfsg-10
    dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null
}

cache_dir() {
    local debver upstream key
    debver=$(host_qt_version) || die "qt6-base-dev is not installed"
    upstream=${debver%%+*}
    upstream=${upstream%%-*}
    key=$( { printf '%s\n' "$debver" "${QT_OPTIONS[@]}"; cat cmake/mingw-w64.cmake
             x86_64-w64-mingw32-g++-posix --version 2>/dev/null | head -1; } | sha256sum | cut -c1-12)
    echo "$(cache_root)/qt-$upstream-$key"
}

cache_root() { echo "${ROWSMITH_CACHE:-$HOME/.cache/rowsmith}"; }

installed() {  # dir: what the window links is there
    local p="$1/prefix"
    [ -x "$p/bin/qt-cmake" ] && [ -f "$p/lib/libQt6Widgets.a" ] &&
        [ -f "$p/plugins/platforms/libqwindows.a" ] && [ -f "$p/plugins/platforms/libqoffscreen.a" ]
}

complete() {  # dir: the build finished (the stamp is written last) and nothing went missing since
    [ -f "$1/stamp" ] && installed "$1"
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

source tools/install-missing.sh

# The Debian archive this machine already installs from (its bookworm main entry).
debian_mirror() {
    local f uri
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        uri=$(awk -v RS= '/(^|\n)Types:[^\n]*deb/ && /(^|\n)Suites:[^\n]*bookworm( |\n|$)/ && /(^|\n)Components:[^\n]*main/' "$f" |
              sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' | head -1)
        [ -n "$uri" ] && { echo "$uri"; return; }
    done
    uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
          sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\)[[:space:]]\+bookworm[[:space:]].*main.*/\2/p' | head -1)
    echo "${uri:-http://deb.debian.org/debian}"
}

# apt-get source needs a deb-src entry; add one for bookworm main of the same archive.
ensure_deb_src() {
    local list=/etc/apt/sources.list.d/rowsmith-deb-src.sources
    [ -f "$list" ] && return 0
    local mirror
    mirror=$(debian_mirror)
    echo "windows-qt: adding the source entry $list ($mirror bookworm main)" >&2
    as_root tee "$list" >/dev/null <<EOF
Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
}

# The upstream tarball of exactly the host's version; apt checks it against the signed index.
source_tarball() {
    local debver tarball down
    debver=$(host_qt_version)
    down="$(cache_root)/download-$debver"
    mkdir -p "$down"
    tarball=$(find "$down" -maxdepth 1 -name 'qt6-base_*.orig.tar.*' -print -quit)
    if [ -z "$tarball" ]; then
        ensure_deb_src
        as_root apt-get update -qq
        (cd "$down" && apt-get source --download-only -qq "qt6-base=$debver" >&2) ||
            die "apt-get source qt6-base=$debver failed"
        tarball=$(find "$down" -maxdepth 1 -name 'qt6-base_*.orig.tar.*' -print -quit)
        [ -n "$tarball" ] || die "no qt6-base orig tarball in $down"
    fi
    echo "$tarball"
}

fetch_source() {  # dir -> prints the source tree
    local dir="$1" tarball
    tarball=$(source_tarball) || exit 1
    rm -rf "$dir/src"
    mkdir -p "$dir/src"
    tar -xf "$tarball" -C "$dir/src" --strip-components=1
    echo "$dir/src"
}

build_qt() {  # dir
    local dir="$1" src jobs start
    jobs=${ROWSMITH_JOBS:-$(nproc)}
    start=$(date +%s)
    rm -rf "$dir"
    mkdir -p "$dir"
    # The installed Qt loads the toolchain from its own copy, so that it outlives this checkout.
    mkdir -p "$dir/toolchain"
    cp cmake/mingw-w64.cmake "$dir/toolchain/"
    src=$(fetch_source "$dir")
    echo "windows-qt: building Qt for Windows in $dir (ninja -j$jobs, log: $dir/build.log)" >&2
    {
        cmake -S "$src" -B "$dir/build" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$dir/toolchain/mingw-w64.cmake" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DCMAKE_INSTALL_PREFIX="$dir/prefix" "${QT_OPTIONS[@]}" &&
        ninja -C "$dir/build" -j "$jobs" &&
        ninja -C "$dir/build" install
    } >"$dir/build.log" 2>&1 || die "the Qt build failed; see $dir/build.log"
    rm -rf "$dir/build" "$dir/src"
    installed "$dir" || die "the Qt install in $dir lacks parts the window needs"
    printf 'qt6-base %s\nbuilt %s in %s s with %s jobs\n' "$(host_qt_version)" \
        "$(date -u +%FT%TZ)" "$(($(date +%s) - start))" "$jobs" >"$dir/stamp.new"
    mv "$dir/stamp.new" "$dir/stamp"
}

dir=$(cache_dir)
case "${1:-}" in
--check)
    complete "$dir" || exit 1
    echo "$dir/prefix"
    exit 0
    ;;
--options)
    host_qt_version
    echo
    printf '%s\n' "${QT_OPTIONS[@]}"
    exit 0
    ;;
--notices)
    [ -n "${2:-}" ] || die "--notices needs a folder"
    tarball=$(source_tarball) || exit 1
    exec python3 tools/windows-notices.py "$tarball" "$2"
    ;;
esac

install_missing "${PACKAGES[@]}"
mkdir -p "$(dirname "$dir")"
# One build at a time per cache, whoever asks (./dev test and ./dev package may run together).
exec 9>"$dir.lock"
flock 9
if ! complete "$dir"; then
    [ -d "$dir" ] && echo "windows-qt: $dir is incomplete; rebuilding it" >&2
    build_qt "$dir"
fi
echo "$dir/prefix"
