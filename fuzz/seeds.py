#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: the runs of examples/rowsmith.toml (the sample
sheets with the settings they are made for) and more settings of them, the sheets of the
generators' tests, the line-end, mark and code-page cases of the core tests, and the hostile
shapes of sheets (names that leave the folder, empty cells, huge numbers).

Run from anywhere: python3 fuzz/seeds.py. Files are named seed-*; inputs that once
crashed a target are kept beside them as crash-* and never rewritten here."""
import pathlib
import re
import tomllib

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
EX = ROOT / "examples"

# Pages in the order of sheet_fuzz.cpp's kPages: byte 0 of an input picks one.
PAGES = ["1252", "1250", "1251", "1253", "1254", "1255", "1256", "1257", "1258", "874",
         "932", "936", "949", "950", "utf-8"]


def page(name):
    return bytes([PAGES.index(name)])


def settings(*pairs):
    return b"".join(b"@" + k.encode() + b"=" + v.encode("utf-8") + b"\n" for k, v in pairs)


def crlf(*lines):
    return b"".join(l.encode("cp1252") + b"\r\n" for l in lines)


# generator -> [(seed name, settings, sheet bytes)]: first the runs of the sample sheets, as
# examples/rowsmith.toml gives them (named after their case folder), then more settings of them.
runs = {}
for step in tomllib.loads((EX / "rowsmith.toml").read_text(encoding="utf-8"))["run"]:
    case = pathlib.PurePosixPath(step["output"]).name.replace("_", "-")
    runs.setdefault(step["generator"], []).append(
        (case, list(step.get("set", {}).items()), (EX / step["input"]).read_bytes()))
runs["areas"] += [
    ("provinces-outside", [], (EX / "areas/provinces.csv").read_bytes()),
    ("offset-max", [("rgAreaType", "1"), ("edAliasOffSet", "2147483647")], (EX / "areas/provinces.csv").read_bytes()),
]
runs["regions-adv"].append(
    ("adv-explo-resources", [("cbExplo", "1"), ("cbResources5", "1")], (EX / "regions/regions_adv.csv").read_bytes()))
runs["soi"].append(("no-comments", [("cbSOIComments", "0")], (EX / "soi/SOI_Europe.csv").read_bytes()))

# Names from the sheet that must be refused, and shapes that once were slow or fragile.
HOSTILE_NAMES = ["../escape.inc", "/tmp/abs.inc", "..", ".", "a\\b.inc", "x\x01y.inc", "n" * 300]
header = (EX / "regions/regions_basic.csv").read_bytes().split(b"\n")[0] + b"\n"
for i, name in enumerate(HOSTILE_NAMES):
    for g in ("regions", "regions-adv"):
        runs[g].append((f"hostile-name-{i}", [], header + crlf("SCRIPTNAME;" + name)))
    runs["scenario"].append((f"hostile-name-{i}", [], crlf(
        "NationTag;Name;Alias;Param0", "h;h;h;h", "NULL;NULL;SCRIPTNAME;" + name + ".inc")))
    runs["terrain"].append((f"hostile-name-{i}", [], crlf("UID;" + name, "FileName;" + name)))
    for g in ("weather", "weather2"):
        runs[g].append((f"hostile-name-{i}", [], crlf("Weather;x", "FileName;" + name)))
runs["convert"].append(("short-row", [], crlf("1;2;3;4;5", "1;a;b")))
runs["convert"].append(("hostile-cells", [], crlf("1;2;3;4", "1;../..;/etc;x", "2;\\;..;y")))

for g in list(runs):
    runs[g].append(("empty-cells", [], b";" * 1500 + b"\r\n" + b"1" + b";" * 1500))
    runs[g].append(("cr-only", [], b"\r" * 1500))
    runs[g].append(("huge-numbers", [], b"1;2147483647;-2147483648;99999999999\r\n" * 4))
    runs[g].append(("utf16", [], b"\xff\xfe" + "A;B;C\r\n1;2;3\r\n".encode("utf-16-le")))

# Sheets whose output passes the fuzz build's line cap (200000) from a few rows each.
runs["regions-adv"].append(("over-cap", [], b"h\r\n" + b"1;a\r\n" * 4000))
runs["regions"].append(("over-cap", [], b"h\r\n" + b"1;a;b;c;d;e;f;g\r\n" * 30000))
runs["area-infos"].append(("over-cap", [], b"h\r\n" + b"1;a\r\n" * 16000))
runs["revolts"].append(("over-cap", [], b"h\r\n" + b"f\r\n" * 51000))
runs["soi"].append(("over-cap", [], b"Area" + b";f" * 200005 + b"\r\na;1\r\n"))
runs["scenario"].append(("over-cap", [], crlf("h", "h", "f;n;STRUCTURE_Depot;2147483647")))
runs["terrain"].append(("over-cap", [("edNumWeathers", "2147483647"), ("edNumVariousKeys", "1")],
                        (EX / "terrain/Terrains_Forest_KTR.csv").read_bytes()))

# Areas whose elements, or whose names, all land in one slot of the fixed hash the area
# tables once used (four UTF-16 units to a 64-bit word, multiplied and rotated, then mixed;
# every step inverts, so a four-unit text can be made for any hash).
M64 = (1 << 64) - 1


def inverse(a):
    x = a
    for _ in range(6):
        x = (x * (2 - a * x)) & M64
    return x


def unmix(h):
    for mul in (0xC4CEB9FE1A85EC53, 0xFF51AFD7ED558CCD):
        h ^= h >> 33
        h = (h * inverse(mul)) & M64
    return h ^ (h >> 33)


def hash4(word):
    h = ((0x243F6A8885A308D3 ^ word) * 0x9E3779B97F4A7C15) & M64
    h = (((h << 29) | (h >> 35)) & M64) ^ 4
    for mul in (0xFF51AFD7ED558CCD, 0xC4CEB9FE1A85EC53):
        h ^= h >> 33
        h = (h * mul) & M64
    return h ^ (h >> 33)


def word_of(h):
    h = unmix(h) ^ 4
    h = ((h >> 29) | (h << 35)) & M64
    return ((h * inverse(0x9E3779B97F4A7C15)) & M64) ^ 0x243F6A8885A308D3


def plain(c):
    ch = chr(c)
    return c >= 0x20 and ch != ";" and not 0xD800 <= c <= 0xDFFF and c < 0xFFFE and ch.lower() == ch == ch.upper()


def colliding(n, names):
    import random
    rng = random.Random(42)
    area = hash4(0x0061006500720041)  # "Area"
    out = []
    while len(out) < n:
        high = rng.getrandbits(32)
        slot = high << 32 | (0x5EED5EED ^ high)
        units = [(word_of(slot if names else unmix(slot) ^ area) >> (16 * k)) & 0xFFFF for k in range(4)]
        if all(plain(u) for u in units):
            out.append("".join(map(chr, units)))
    return out


rows = "".join(f"{i};{t};FRA;Temperate;Area\r\n" for i, t in enumerate(colliding(3000, False), 1))
runs["areas"].append(("colliding-elements", [], b"\xef\xbb\xbfUID;Element\r\n" + rows.encode("utf-8")))
rows = "".join(f"{i};e{i};FRA;Temperate;{t}\r\n" for i, t in enumerate(colliding(3000, True), 1))
runs["areas"].append(("colliding-names", [], b"\xef\xbb\xbfUID;Element\r\n" + rows.encode("utf-8")))

# Sheets written inline in the generators' tests: a literal with ";" and a line end is a
# sheet; so is a braced list of plain literals of which two or more hold ";".
TEST_SHEETS = {
    "tests/convert/ConvertTest.cpp": "convert",
    "tests/regions/RegionsTest.cpp": "regions",
    "tests/regions/RegionsAdvTest.cpp": "regions-adv",
    "tests/scenario/ScenarioTest.cpp": "scenario",
    "tests/areas/AreasTest.cpp": "areas",
    "tests/areas/AreaInfosTest.cpp": "area-infos",
    "tests/areas/ColonialAreasTest.cpp": "colonial-areas",
    "tests/terrain/TerrainTest.cpp": "terrain",
    "tests/terrain/WeatherTest.cpp": ("weather", "weather2"),
    "tests/factions/LeviesTest.cpp": "levies",
    "tests/factions/SoiTest.cpp": "soi",
    "tests/factions/RevoltsTest.cpp": "revolts",
    "tests/factions/CodeStringsTest.cpp": "code-strings",
}
LITERAL = re.compile(r'(?:u8|u)?"((?:[^"\\\n]|\\.)*)"')
PLAIN_LIST = re.compile(r'\{(\s*(?:(?:u8|u)?"(?:[^"\\\n]|\\.)*"\s*,?\s*)+)\}')
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "0": "\0", '"': '"', "\\": "\\", "'": "'"}


def literal(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
        elif text[i + 1] == "x":
            j = i + 2
            while j < len(text) and text[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(chr(int(text[i + 2:j], 16)))
            i = j
        else:
            out.append(ESCAPES.get(text[i + 1], text[i + 1]))
            i += 2
    # The tests' sources write UTF-8 bytes as \x escapes; the sheets are windows-1252.
    raw = "".join(out)
    try:
        return raw.encode("latin-1").decode("utf-8")
    except (UnicodeEncodeError, UnicodeDecodeError):
        return raw


def test_sheets(source):
    text = (ROOT / source).read_text(encoding="utf-8")
    seen = set()
    for m in LITERAL.finditer(text):
        lit = literal(m.group(1))
        if ";" in lit and "\n" in lit:
            seen.add(lit.replace("\r\n", "\n").replace("\n", "\r\n"))
    for m in PLAIN_LIST.finditer(text):
        rows = [literal(x) for x in LITERAL.findall(m.group(1))]
        if sum(";" in r for r in rows) >= 2:
            seen.add("".join(r + "\r\n" for r in rows))
    for sheet in sorted(seen):
        yield sheet.encode("cp1252", "replace")


for source, gens in TEST_SHEETS.items():
    if (ROOT / source).exists():
        for n, sheet in enumerate(test_sheets(source)):
            for g in (gens,) if isinstance(gens, str) else gens:
                runs[g].append((f"test-{pathlib.Path(source).stem}-{n}", [], sheet))

for g, items in runs.items():
    d = CORPUS / g
    d.mkdir(parents=True, exist_ok=True)
    for old in d.glob("seed-*"):
        old.unlink()
    for name, sets, sheet in items:
        (d / f"seed-{name}").write_bytes(settings(*sets) + sheet)

# Sheet and writer: marks, line ends and pages.
sample = (EX / "convert/units.csv").read_bytes()
text = "Ελλάδα;Россия;Polska Łódź;Türkiye;עברית;عربي;Lietuva;Việt;ไทย;日本語;中文;한국어;繁體"
ll = {
    "ansi-1252": page("1252") + sample,
    "utf8-mark": page("1252") + b"\xef\xbb\xbf" + text.encode("utf-8") + b"\r\n",
    "utf8-invalid": page("1252") + b"\xef\xbb\xbfa\xe2\x82A\xc0\x80\xed\xa0\x80\xf4\x90\x80\x80;\xff\r\n",
    "utf16le": page("1252") + b"\xff\xfe" + (text + "\r\nb\rc\n\ud83d").encode("utf-16-le", "surrogatepass"),
    "utf16be-odd": page("1252") + b"\xfe\xff" + (text + "\n").encode("utf-16-be") + b"\x41",
    "line-ends": page("1252") + b"a\r\nb\rc\nd\r\r\ne\n\r",
    "nul": page("1252") + b"a;b\r\nc\x00d\r\ne",
    "undefined-1252": page("1252") + bytes([0x81, 0x8d, 0x8f, 0x90, 0x9d, 0x3b, 0x80, 0xff]),
    "all-bytes-874": page("874") + bytes(b for b in range(1, 256) if b not in (10, 13)),
    "all-bytes-1255": page("1255") + bytes(b for b in range(1, 256) if b not in (10, 13)),
    "sjis": page("932") + text.encode("cp932", "replace") + b"\r\n\x81\r\n\x82",
    "gbk": page("936") + "中文;汉字".encode("gbk") + b"\r\n\x81",
    "uhc": page("949") + "한국어;조선".encode("cp949") + b"\n\xff\xfe",
    "big5": page("950") + "繁體;中文".encode("cp950") + b"\r\x81\x40",
    "utf8-page": page("utf-8") + text.encode("utf-8") + b"\r\n\xe2\x82",
    "cyrillic": page("1251") + "Россия;Україна".encode("cp1251"),
    "empty-cells": page("1252") + b";" * 2000,
    "cr-only": page("1252") + b"\r" * 2000,
}
d = CORPUS / "sheet"
d.mkdir(parents=True, exist_ok=True)
for old in d.glob("seed-*"):
    old.unlink()
for name, data in ll.items():
    (d / f"seed-{name}").write_bytes(data)
