#!/usr/bin/env python3
"""Writes the licence notices of what Rowsmith.exe and rowsmith-cli.exe carry inside them:
Qt (LGPL-3.0, from the Qt source the program was built with), the third-party code that the
static Qt links in (from its qt_attribution.json files), CLI11, and the GCC / mingw-w64
run-time (from the Debian packages that built the programs).

    tools/windows-notices.py QT_SOURCE_TARBALL OUT_DIR
"""
import json
import pathlib
import sys
import tarfile

# Third-party folders of qtbase/src/3rdparty whose code the static Core, Gui and Widgets of
# the Windows build contain (not: android, wasm, xcb, forkfd (Unix), libpsl (network),
# VulkanMemoryAllocator (no Vulkan), gradle).
BUNDLED = ["blake2", "double-conversion", "easing", "freetype", "harfbuzz-ng", "icc", "libjpeg",
           "libpng", "md4", "md4c", "md5", "pcre2", "pixman", "rfc6234", "sha1", "sha3",
           "tinycbor", "zlib"]
QT_LICENCES = ["LGPL-3.0-only.txt", "GPL-3.0-only.txt"]  # the LGPL is the GPL's additional permissions
# Debian's copyright files of the run-time code linked into every .exe, and of CLI11.
DEBIAN = {
    "CLI11": "/usr/share/doc/libcli11-dev/copyright",
    "mingw-w64 run-time and headers": "/usr/share/doc/mingw-w64-x86-64-dev/copyright",
    "GCC run-time (libgcc, libstdc++, winpthreads)": "/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright",
}


def members(tar, top):
    by_name = {}
    for m in tar.getmembers():
        if m.isfile():
            by_name[m.name[len(top) + 1:] if m.name.startswith(top + "/") else m.name] = m
    return by_name


def read(tar, files, name):
    m = files.get(name)
    return tar.extractfile(m).read().decode("utf-8", "replace") if m else None


def main():
    tarball, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    with tarfile.open(tarball) as tar:
        top = tar.getmembers()[0].name.split("/")[0]
        files = members(tar, top)
        for name in QT_LICENCES:
            text = read(tar, files, "LICENSES/" + name)
            if text is None:
                sys.exit(f"windows-notices: {name} is not in {tarball}")
            (out / ("Qt-" + name)).write_text(text)

        parts = []
        for folder in BUNDLED:
            base = f"src/3rdparty/{folder}/"
            text = read(tar, files, base + "qt_attribution.json")
            if text is None:
                continue  # not in this source (Debian may leave a copy out)
            entries = json.loads(text, strict=False)
            for e in entries if isinstance(entries, list) else [entries]:
                lines = [e.get("Name", folder) + (" " + e["Version"] if e.get("Version") else ""),
                         "License: " + e.get("License", "?"), e.get("Copyright", "").strip()]
                licence = e.get("LicenseFile")
                if licence:
                    body = read(tar, files, base + e.get("Path", "").strip("/") + "/" + licence
                                if e.get("Path") else base + licence)
                    if body is None:
                        body = read(tar, files, base + licence)
                    if body:
                        lines += ["", body.strip()]
                parts.append("\n".join(lines))
    with open(out / "Qt-third-party.txt", "w") as f:
        f.write("Third-party code inside Qt, linked into Rowsmith.exe\n"
                "=====================================================\n\n")
        f.write(("\n\n" + "-" * 72 + "\n\n").join(parts) + "\n")

    with open(out / "run-time-and-CLI11.txt", "w") as f:
        for name, path in DEBIAN.items():
            p = pathlib.Path(path)
            if not p.exists():
                sys.exit(f"windows-notices: {path} is missing (its package builds the programs)")
            f.write(f"{name}\n{'=' * len(name)}\n(Debian's copyright file {path})\n\n{p.read_text()}\n\n")


if __name__ == "__main__":
    main()
