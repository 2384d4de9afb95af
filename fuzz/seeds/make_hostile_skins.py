#!/usr/bin/env python3
"""Writes fuzz_skin inputs that each carry one hostile change to the updater's own skin:
nine-slice margins near INT_MAX, one rule of 2000 selectors and 2000 declarations, bar
margins and spacing near INT_MAX, a progressive JPEG that declares 16384 x 4096, a progressive
JPEG of 500 costly scans named by every picture rule with a different frame count or mask
frame count, a resource named after a Windows device, a small TrueType font whose outline is
far larger than its em square; a small font that multiplies: at 30 and 3000 sizes, in every
style, under 30 and 3000 spellings, and with a pre-program that runs for seconds at every
hinted size; a long constant named by thousands of rules, and one long value under thousands
of selectors; the sheet cut short before its first rule, by 10,000 errors or by a first rule
of 22,500 stored rules; names no file can have (a font file's, a family's) named by many
rules; and costs inside the libraries, each one file: a pre-programmed font named as a
family FreeType calls tricky, TrueType composites nested deep or fanned out wide, compound
embedded bitmaps, a gzip-compressed PCF whose tables sit behind hundreds of megabytes of
zeros, CFF charstrings of millions of operations, a glyph of a 32,503-point serpentine drawn
at 512 px, fonts whose table directories list thousands of empty tables, CMYK JPEGs whose
colour profiles are a long pipeline or a large table, arithmetic-coded JPEGs of costly scans, a
PNG of ancillary chunks of wrong CRCs and one whose image data opens with empty deflate blocks
(the JPEGs are made with Debian's cjpeg and jpegtran, libjpeg-turbo-progs). Pictures the change
does not touch are left out (the page goes on without them). Each stays under the megabyte
libFuzzer reads of a seed, so the counts that need more bytes are smaller than the hostile
skins' (hostile_skins.py). They live in fuzz/corpus/fuzz_skin, where CI's fuzz check runs each.
    make_hostile_skins.py OUTPUT_FOLDER"""

import itertools
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "..", "sources", "app", "resources")
sys.path.insert(0, os.path.join(HERE, "..", "..", "sources", "app", "e2e"))
# Found through the path above:
from costly_jpeg import (arithmetic_ac_jpeg, arithmetic_refinement_jpeg, cmyk_jpeg,  # noqa: E402
                         profile_of_a_large_table, profile_of_a_long_pipeline, refinement_jpeg)
from costly_png import bad_crc_chunks, png, with_empty_deflate_blocks  # noqa: E402
from hostile_fonts import (font_of, font_of_bitmap_compounds, font_of_nested_composites,  # noqa: E402
                           font_of_serpentine, font_of_wide_composite, otf_of_long_charstrings, pcf_behind_zeros,
                           renamed, with_empty_tables)
JPEG = os.path.join(HERE, "..", "corpus", "fuzz_jpeg", "ycbcr-progressive.jpg")


def read(path):
    with open(path, "rb") as f:
        return f.read()


SHEET = read(os.path.join(RESOURCES, "stylesheets", "FirmwareUpdaterStyles.txt"))


def picture(name):
    return ("pictures/" + name, read(os.path.join(RESOURCES, "pictures", name)))


def skin(sheet, *files):
    out = sheet
    for name, data in files:
        out += b"\0skin/" + name.encode() + b"\n" + data
    return out


def replaced(old, new):
    if old not in SHEET:
        sys.exit("the sheet no longer holds " + old.decode())
    return SHEET.replace(old, new, 1)


def nine_slice():
    sheet = replaced(b"    fixed-left: 5;\n    fixed-right: 5;",
                     b"    fixed-left: 2147483647;\n    fixed-right: 2147483600;")
    sheet = sheet.replace(b"    fixed: 6;", b"    fixed: 2147483647;", 1)
    return skin(sheet, picture("Bg_Inner_FU.png"), picture("Bg_Content.png"))


def big_rule():
    kinds = [b"*", b"Bar", b"Label", b"Button", b"MultilineLabel"]
    selectors = b",".join(kinds[i % len(kinds)] + b"[a%d]" % i if i >= len(kinds) else kinds[i] for i in range(2000))
    declarations = b"".join(b"margin:%d;" % (i % 10) for i in range(2000))
    return skin(SHEET + b"\n" + selectors + b"{" + declarations + b"}\n")


def cut_short_sheet(before):
    """The updater's sheet after text that cuts the parse short before its first rule."""
    return skin(before + b"\n" + SHEET)


def layout_numbers():
    sheet = replaced(b"    outer-margin: 9;", b"    outer-margin: 2147483647;")
    sheet = sheet.replace(b"    spacing: 18;", b"    spacing: 2147483647;", 1)
    return skin(sheet)


def huge_progressive_jpeg():
    data = bytearray(read(JPEG))
    at = data.find(b"\xff\xc2")
    if at < 0:
        sys.exit("no progressive frame in " + JPEG)
    struct.pack_into(">HH", data, at + 5, 4096, 16384)  # height, width
    return skin(SHEET, ("pictures/device.png", bytes(data)))


def jpeg_under_many_properties():
    """Each picture rule names one JPEG of 500 costly scans as its picture and as its dye mask,
    each time with a frame count of its own: decoded once, not once for each."""
    counter = itertools.count(2)
    sheet = re.sub(rb"animations: *\d+;", b"", SHEET)
    sheet = re.sub(rb"image: [^;\n]*;", lambda m: b'image: url("costly.jpg"); animations: %d; dye-mask: '
                   b'url("costly.jpg"); dye-mask-animations: %d;' % (next(counter), next(counter)), sheet)
    return skin(sheet, ("pictures/costly.jpg", refinement_jpeg(1024, 1024, 500)))


def device_name():
    return skin(replaced(b'url("device.png")', b'url("COM3")'))


def table(tag, data):
    return tag, data + b"\0" * (-len(data) % 4)


def huge_outline_font():
    """unitsPerEm 16 and one glyph for every printable character, 2000 em squares wide."""
    units, low, high = 16, -16000, 16000
    glyph = struct.pack(">hhhhh", 1, low, low, high, high)  # one contour and its box
    glyph += struct.pack(">HH", 3, 0)  # last point, no instructions
    glyph += bytes([1, 1, 1, 1])  # four on-curve points, two-byte coordinates
    glyph += struct.pack(">hhhh", low, high - low, 0, low - high)  # x, as steps
    glyph += struct.pack(">hhhh", low, 0, high - low, 0)  # y, as steps
    glyf = glyph + b"\0" * (-len(glyph) % 4)
    loca = struct.pack(">III", 0, 0, len(glyf))
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0, 0, 0x5F0F3CF5, 0, units, 0, 0,
                       low, low, high, high, 0, 8, 2, 1, 0)
    hhea = struct.pack(">Ihhhhhhhhhhhhhhhh", 0x00010000, high, low, 0, high - low, 0, 0, high,
                       1, 0, 0, 0, 0, 0, 0, 0, 2)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, 2, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">HhHh", units, 0, high - low, low)
    # Format 4: 0x20 to 0x7E all on glyph 1, then the closing segment.
    segments = [(0x20, 0x7E, 1 - 0x20), (0xFFFF, 0xFFFF, 1)]
    count = len(segments)
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * count, 0, 2 * count, 4, 1, 0)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in segments) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s, _, _ in segments)
    sub += b"".join(struct.pack(">h", d) for _, _, d in segments)
    sub += b"\0\0" * count
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0)
    font = font_of(dict([table(b"cmap", cmap), table(b"glyf", glyf), table(b"head", head), table(b"hhea", hhea),
                         table(b"hmtx", hmtx), table(b"loca", loca), table(b"maxp", maxp), table(b"post", post)]))
    return skin(SHEET, ("fonts/raldo.ttf", font))


def octagon_font(twilight=0, prep=b""):
    """An octagon inside the em square for every printable character; with a pre-program,
    and control values enough for its twilight points, when given."""
    units = 2048
    xs = [1024, 1748, 2048, 1748, 1024, 300, 0, 300]
    ys = [2048, 1748, 1024, 300, 0, 300, 1024, 1748]
    glyph = struct.pack(">hhhhhHH", 1, 0, 0, units, units, 7, 0) + bytes([1] * 8)
    glyph += b"".join(struct.pack(">h", b - a) for a, b in zip([0] + xs, xs))
    glyph += b"".join(struct.pack(">h", b - a) for a, b in zip([0] + ys, ys))
    glyf = glyph + b"\0" * (-len(glyph) % 4)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0, 0, 0x5F0F3CF5, 0, units, 0, 0,
                       0, 0, units, units, 0, 8, 2, 1, 0)
    hhea = struct.pack(">Ihhhhhhhhhhhhhhhh", 0x00010000, units, 0, 0, units, 0, 0, units,
                       1, 0, 0, 0, 0, 0, 0, 0, 2)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, 2, 8, 1, 0, 0, 2, twilight, 0, 0, 0, 8, 0, 0, 0)
    # Format 4: 0x20 to 0x7E through the glyph array, each on glyph 1; then the closing segment.
    sub = struct.pack(">HHHHHHH", 4, 32 + 2 * 95, 0, 4, 4, 1, 0) + struct.pack(">HHH", 0x7E, 0xFFFF, 0)
    sub += struct.pack(">HHhhHH", 0x20, 0xFFFF, 0, 1, 4, 0) + struct.pack(">H", 1) * 95
    tables = [table(b"cmap", struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub), table(b"glyf", glyf),
              table(b"head", head), table(b"hhea", hhea), table(b"hmtx", struct.pack(">HhHh", units, 0, units, 0)),
              table(b"loca", struct.pack(">III", 0, 0, len(glyf))), table(b"maxp", maxp),
              table(b"post", struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0))]
    if prep:
        tables += [table(b"prep", prep), table(b"cvt ", bytes(twilight + 1))]
    return font_of(dict(tables))


def font_rules(count, declarations, name=lambda i: "raldo.ttf"):
    """Rules that match nothing but are each folded, so each asks for its font."""
    return "".join('L#f%d{font-name:url("%s");%s}\n' % (i, name(i), declarations(i)) for i in range(count)).encode()


def font_at_sizes(count):
    return skin(SHEET + font_rules(count, lambda i: "font-size:%d;" % (i % 600)), ("fonts/raldo.ttf", octagon_font()))


def font_in_every_style():
    styles = [(s, h) for s in ("normal", "bold", "italic", "underline") for h in ("true", "false")]
    return skin(SHEET + font_rules(40 * len(styles), lambda i: "font-size:%d;font-style:%s;font-hinting:%s;"
                                   % (8 + i // len(styles), *styles[i % len(styles)])),
                ("fonts/raldo.ttf", octagon_font()))


def font_under_spellings(count):
    """Names of one file that differ in the case of their letters, with a trailing dot or blank."""
    letters = "raldofontface"

    def spelling(i):
        return "".join(c.upper() if i >> k & 1 else c for k, c in enumerate(letters)) + ".ttf" + ". "[i % 2]
    return skin(SHEET + font_rules(count, lambda i: "font-size:13;", spelling), ("fonts/raldofontface.ttf", octagon_font()))


def font_of_a_long_pre_program():
    """A pre-program that shifts 20000 twilight points until FreeType's limit of a million
    instructions stops it, seconds at every size; the shown labels and buttons ask hinting."""
    loop = b"\xB0\x00\x16"  # PUSHB 0, SZPS: every zone pointer at the twilight zone
    body = b"\xB0\x00\x36" * 2000  # PUSHB 0, SHZ: shift zone 0
    prep = loop + body + b"\xB8" + struct.pack(">h", -(len(body) + 3)) + b"\x1C"  # PUSHW back, JMPR
    rules = b"".join(b'%s{font-name:url("raldo.ttf");font-size:%d;font-hinting:true;}\n' % (selector, 12 + i)
                     for i, selector in enumerate([b"Label#FirmwareUpdaterTitlePanelHeadline",
                                                   b"MultilineLabel#FirmwareUpdaterInfoPanelLabel",
                                                   b"Button#FirmwareUpdaterButtonAction",
                                                   b"Button#FirmwareUpdaterButtonQuit"]))
    return skin(rules + SHEET, ("fonts/raldo.ttf", octagon_font(20000, prep)))


def tricky_font_of_a_long_pre_program():
    """The long pre-program above, its family named as one FreeType calls tricky: it hints
    such a face even when asked not to, so the program runs at every size, the sheet as it is."""
    loop = b"\xB0\x00\x16"  # PUSHB 0, SZPS
    body = b"\xB0\x00\x36" * 2000  # PUSHB 0, SHZ
    prep = loop + body + b"\xB8" + struct.pack(">h", -(len(body) + 3)) + b"\x1C"  # PUSHW back, JMPR
    return skin(SHEET, ("fonts/raldo.ttf", renamed(octagon_font(20000, prep), "MingLiU")))


def with_font(font):
    return skin(SHEET, ("fonts/raldo.ttf", font))


def font_at_512_px(font):
    """The font, every font size of the sheet set to 512 px."""
    sheet = re.sub(rb"(@define \$font\w*Size) \d+;", rb"\1 512;", SHEET)
    return skin(re.sub(rb"font-size: *\d+;", b"font-size: 512;", sheet), ("fonts/raldo.ttf", font))


def a_font_for_each_name(font):
    """Each font-name of the sheet a file of its own holding the font."""
    counter = itertools.count()
    sheet = re.sub(rb"font-name: *\$fontRaldoId;", lambda _: b'font-name: url("own%d.ttf");' % next(counter), SHEET)
    return skin(sheet, *(("fonts/own%d.ttf" % k, font) for k in range(next(counter))))


# The picture every state of the page shows.
def with_header_picture(data):
    return skin(SHEET, ("pictures/Bg_Header_FU.png", data))


def long_constant_named_many_times():
    """A 30 KB word named by 3000 rules: the old sheet kept three copies per use."""
    uses = b"".join(b"*#u%d{x:$long}\n" % i for i in range(3000))
    return skin(SHEET + b"\n@define $long " + b"w" * (30 << 10) + b";\n" + uses)


def selectors_of_one_long_value():
    """One rule of 4000 selectors and one 60 KB word: the old sheet kept two copies per selector."""
    selectors = b",".join(b"*#s%d" % i for i in range(4000))
    return skin(SHEET + b"\n" + selectors + b"{x:" + b"w" * (60 << 10) + b"}\n")


def long_name_uses(name, count, declarations):
    """One constant of a name no file can have, named by count rules."""
    rules = b"".join(b"*#f%d{%s}\n" % (i, declarations(i)) for i in range(count))
    return skin(SHEET + b"\n@define $n " + name + b";\n" + rules, ("fonts/raldo.ttf", octagon_font()))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    made = {
        "hostile-nine-slice-margins-near-int-max": nine_slice(),
        "hostile-rule-of-2000-selectors-and-declarations": big_rule(),
        "hostile-sheet-cut-before-its-first-rule-by-10000-errors": cut_short_sheet(b"%\n" * 10000),
        "hostile-sheet-first-rule-of-150-selectors-by-150-declarations": cut_short_sheet(
            b",".join(b"Label#s%d" % i for i in range(150)) + b"{" + b"".join(b"p%d:1;" % i for i in range(150))
            + b"}"),
        "hostile-bar-outer-margin-and-spacing-near-int-max": layout_numbers(),
        "hostile-progressive-jpeg-16384-by-4096": huge_progressive_jpeg(),
        "hostile-resource-named-com3": device_name(),
        "hostile-jpeg-of-500-scans-with-a-frame-count-for-each-rule": jpeg_under_many_properties(),
        "hostile-font-outline-far-beyond-its-em": huge_outline_font(),
        "hostile-font-at-30-sizes": font_at_sizes(30),
        "hostile-font-at-3000-sizes": font_at_sizes(3000),
        "hostile-font-in-every-style": font_in_every_style(),
        "hostile-font-under-30-spellings": font_under_spellings(30),
        "hostile-font-under-3000-spellings": font_under_spellings(3000),
        "hostile-font-of-a-long-pre-program-hinted": font_of_a_long_pre_program(),
        "hostile-sheet-long-constant-named-3000-times": long_constant_named_many_times(),
        "hostile-sheet-4000-selectors-of-one-long-value": selectors_of_one_long_value(),
        # Names no file can have, named by many rules: smaller than the hostile skins' 600,000
        # letters in 9000 rules, 300,000 "./" in 1000 and 600,000 letters at 400 sizes.
        "hostile-font-name-of-300000-letters-in-2000-rules": long_name_uses(
            b'url("%s.ttf")' % (b"n" * 300000), 2000, lambda i: b"font-name:$n;font-size:999"),
        "hostile-font-name-of-150000-dot-slashes-in-1000-rules": long_name_uses(
            b'url("%sraldo.ttf")' % (b"./" * 150000), 1000, lambda i: b"font-name:$n;font-size:13"),
        "hostile-font-family-of-300000-letters-at-400-sizes": long_name_uses(
            b"f" * 300000, 400, lambda i: b"font-family:$n;font-size:%d" % (13 + i)),
        "hostile-font-named-mingliu-of-a-long-pre-program": tricky_font_of_a_long_pre_program(),
        "hostile-font-of-composites-16-deep-two-copies-a-level": with_font(font_of_nested_composites(16)),
        "hostile-font-of-composites-20-deep-two-copies-a-level": with_font(font_of_nested_composites(20)),
        "hostile-font-of-composites-800-deep-two-copies-a-level": with_font(font_of_nested_composites(800)),
        "hostile-font-of-a-composite-of-128-components-for-every-character": with_font(font_of_wide_composite(128)),
        "hostile-font-of-a-composite-of-6400-components-for-every-character": with_font(font_of_wide_composite(6400)),
        "hostile-font-of-bitmap-compounds-26-deep-at-11-to-16-px": with_font(font_of_bitmap_compounds(26)),
        "hostile-font-of-bitmap-compounds-52-deep-at-11-to-16-px": with_font(font_of_bitmap_compounds(52)),
        # 2000 MB of zeros take 2 MB: 900 MB stay under libFuzzer's megabyte.
        "hostile-font-pcf-gzip-of-tables-behind-900-mb-of-zeros": with_font(pcf_behind_zeros(900 << 20)),
        "hostile-font-otf-cff-of-charstrings-of-19-million-operations": with_font(otf_of_long_charstrings(19000000)),
        "hostile-font-of-a-serpentine-glyph-at-512-px": font_at_512_px(font_of_serpentine()),
        # 16 bytes a table: 17 fonts of 65,500 would take 17 MB.
        "hostile-fonts-of-3500-empty-tables-17-names": a_font_for_each_name(with_empty_tables(octagon_font(), 3500)),
        "hostile-jpeg-cmyk-profile-of-a-10001-stage-pipeline": with_header_picture(
            cmyk_jpeg(16, 16, profile_of_a_long_pipeline(10001))),
        "hostile-jpeg-cmyk-profile-of-a-20002-stage-pipeline": with_header_picture(
            cmyk_jpeg(16, 16, profile_of_a_long_pipeline(20002))),
        # 8 bytes a stage: a hundred times 10,001 would take 8 MB.
        "hostile-jpeg-cmyk-profile-of-a-100010-stage-pipeline": with_header_picture(
            cmyk_jpeg(16, 16, profile_of_a_long_pipeline(100010))),
        "hostile-jpeg-cmyk-profile-of-a-500-kb-table-in-8-markers": with_header_picture(
            cmyk_jpeg(16, 16, profile_of_a_large_table(17))),
        # 12 bytes a chunk: 2,500,000 would take 30 MB.
        "hostile-png-1x1-of-80000-bad-crc-chunks": with_header_picture(png(1, 1, bad_crc_chunks(80000))),
        # Arithmetic coding, refused before decoding: smaller than the hostile skins' 1.8 MB
        # and 24.7 MB.
        "hostile-jpeg-arithmetic-refinement-scans-496": with_header_picture(arithmetic_refinement_jpeg(1024, 496)),
        "hostile-jpeg-arithmetic-ac-16384-scans-100": with_header_picture(arithmetic_ac_jpeg(256, 100)),
        # 30 bytes a block: 850,000 would take 25 MB.
        "hostile-png-of-30000-empty-deflate-blocks": with_header_picture(
            with_empty_deflate_blocks(picture("Bg_Header_FU.png")[1], 30000)),
    }
    for name, data in made.items():
        with open(os.path.join(sys.argv[1], name), "wb") as f:
            f.write(data)


main()
