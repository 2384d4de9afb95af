#!/usr/bin/python3
"""Starts the updater on skins that each carry one hostile change, side by side, and
checks what a user would meet: its window within 10 s, its peak memory under 300 MB,
the program still running and idle afterwards, and its settled page holding its words
(page_words.py, from a screenshot); each row also says the processor
time the program used. Each skin is the updater's own (its sheet, pictures and display
font) copied into a "skin" folder in the current directory of the program, then
changed once. Needs WINEPREFIX of a Wine session.

  hostile_skins.py --program EXE --resources DIR --font TTF --out DIR [ROW ...]

Exit code 0 when every row held."""

import argparse
import itertools
import os
import re
import shutil
import struct
import subprocess
import sys
import threading
import time
import zlib

from costly_jpeg import (arithmetic_ac_jpeg, arithmetic_refinement_jpeg, cmyk_jpeg, marker,
                         profile_of_a_large_table, profile_of_a_long_pipeline, refinement_jpeg)
from costly_png import bad_crc_chunks, png, png_chunk, with_chunks_after_header, with_empty_deflate_blocks
from hostile_fonts import (font_of, font_of_bitmap_compounds, font_of_nested_composites, font_of_serpentine,
                           font_of_wide_composite, otf_of_long_charstrings, pcf_behind_zeros, renamed, tables_of,
                           with_empty_tables)
from page_words import lacking_words
from walk_updater import TITLE, client_origin, client_screenshot, start_xvfb, window_frame
from wine_servers import (WINE_ERRORS, ServerPool, command_line, processes_with, stderr_report, wait_gone,
                          wine_start_failure)

WINDOW_SECONDS = 10
PROCESS_BYTES = 300 << 20
# InputBudget::kSkinFolderBytes: what the window and memory promises hold for.
SKIN_FOLDER_BYTES = 32 << 20
# How long the window is watched after it shows: the page's first ticks paint every picture.
SETTLE_SECONDS = 3
# Once settled the page only ticks: a program still working on its skin has not let it go.
IDLE_SECONDS = 2
IDLE_PROCESSOR_SECONDS = 0.4
SHEET = "FirmwareUpdaterStyles.txt"
# Rows side by side, each on a Wine server of its own (wine_servers.py): a row's time to its
# window is its own, whatever its neighbours ask of theirs. A few at a time: on the old code
# one row alone may reach for gigabytes before it is stopped.
PARALLEL_ROWS = 4
# Rows whose skin itself hides the page's words, whatever the toolkit draws: the sheet or its
# pictures lay the page out so, or its font's glyphs are no letters. Their words are reported,
# not held to; the rest must show them.
COSTLY_PICTURES = ("the sheet drops every frame count: the program's pictures standing in for its refused JPEGs "
                   "are drawn with all their frames and lay the button's label out of sight")
ONE_COSTLY_JPEG = ("every picture names one costly JPEG the program has no picture of, refused: QUIT, sized by "
                   "its picture, is cut to QU")
PAGES_WITHOUT_WORDS = {
    "sheet-numbers-near-int-max": "the sheet's sizes take the widgets off the window",
    "font-sizes-many": "the sheet's 300 px font has room for one letter",
    "font-of-a-serpentine-glyph-at-512-px": "the sheet's 512 px fonts have room for no letter",
    "pictures-past-their-total": "a 2896 px black header picture fills the window",
    "font-of-bitmap-compounds-26-deep-at-11-to-16-px": "the font's glyphs are full squares",
    "font-of-bitmap-compounds-52-deep-at-11-to-16-px": "the font's glyphs are full squares",
    "png-1x1-of-2500000-bad-crc-chunks": "a header picture of 1 px leaves the header no room",
    "jpeg-cmyk-profile-of-a-10001-stage-pipeline": "a header picture of 16 px leaves the header no room",
    "jpeg-cmyk-profile-of-a-20002-stage-pipeline": "a header picture of 16 px leaves the header no room",
    "jpeg-cmyk-profile-of-a-1000100-stage-pipeline": "a header picture of 16 px leaves the header no room",
    "jpeg-cmyk-profile-of-a-500-kb-table-in-8-markers": "a header picture of 16 px leaves the header no room",
    "jpeg-costly-pictures-54": COSTLY_PICTURES,
    "jpeg-costly-pictures-2700": COSTLY_PICTURES,
    "jpeg-500-scans-54-property-sets": ONE_COSTLY_JPEG,
    "jpeg-500-scans-2700-property-sets": ONE_COSTLY_JPEG,
    "jpeg-500-scans-54-spellings": ONE_COSTLY_JPEG,
    "jpeg-500-scans-2700-spellings": ONE_COSTLY_JPEG,
    "costly-pictures-54-and-a-long-constant-used-360": COSTLY_PICTURES,
}

# Rows whose refused parts the program's own give back whole: the skin's sheet, cut short by
# a limit or its budget, gives way to the program's own sheet, and a refused picture to the
# program's own picture, so the page is the own skin's page to the pixel (the own skin is
# the program's own sheet, pictures and font). The own-skin row runs with them. Where a
# refusal spends the skin's work, the glyphs drawn after it are the default font's, so such
# rows (the PNG of 850,000 empty deflate blocks) keep their words but not these pixels.
SAME_AS_OWN_PAGE = {
    "rule-2000-selectors-2000-declarations": "a rule past the stored rules",
    "sheet-of-2-million-errors": "errors past those a parse reads",
    "sheet-of-450000-errors": "errors past those a parse reads",
    "sheet-cut-before-its-first-rule-by-10000-errors": "errors past those a parse reads, before the first rule",
    "sheet-first-rule-of-150-selectors-by-150-declarations": "a first rule past the stored rules",
    "png-header-of-8192-by-8192": "a header picture past the limits of one picture",
    "jpeg-20000-scans-in-the-header": "a header JPEG past the scans of one picture",
    "jpeg-arithmetic-refinement-scans-496": "a header JPEG of arithmetic coding, which a skin may not use",
    "jpeg-arithmetic-ac-16384-scans-490": "a header JPEG of arithmetic coding, which a skin may not use",
    "font-4mb-under-12800-accented-spellings": "a sheet its budget cut short before the button's width",
    "sheet-long-picture-name-at-360-frame-counts": "a picture name no file can have, refused where it is read",
    "sheet-long-picture-name-at-360-frame-counts-first": "a picture name no file can have, before the sheet's rules",
}
OWN_SKIN = "own-skin"


# --- hostile files ------------------------------------------------------------------------
def png_of_text_chunks(count, unpacked):
    """A small picture whose compressed text chunks each unpack to the given size."""
    text = b"k\x00\x00" + zlib.compress(bytes(unpacked), 9)
    return png(8, 8, b"".join(png_chunk(b"zTXt", text) for _ in range(count)))


def progressive_jpeg(width, height, ac_scans, blocks_per_eob_symbol=16384):
    """One grey component: a DC scan of zeros, then the same AC scan again and again, each
    a run of end-of-bands (EOB14) over every block. Without AC scans: no scan data at all."""
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    out = b"\xFF\xD8" + marker(0xDB, b"\x00" + bytes([1] * 64))
    out += marker(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    # One code of one bit in each table: DC category 0, AC symbol EOB14.
    out += marker(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    out += marker(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\xE0")
    out += marker(0xDA, b"\x01\x01\x00\x00\x00\x00")
    if ac_scans:
        out += bytes(blocks // 8)
        symbols = blocks // blocks_per_eob_symbol
        bits = "".join("0" + format(blocks_per_eob_symbol - 16384, "014b") for _ in range(symbols))
        bits += "1" * (-len(bits) % 8)
        data = int(bits, 2).to_bytes(len(bits) // 8, "big").replace(b"\xFF", b"\xFF\x00")
        scan = marker(0xDA, b"\x01\x01\x00\x01\x3F\x00") + data
        out += scan * ac_scans
    return out + b"\xFF\xD9"


def font_of_huge_outline():
    """A TrueType font of about 500 bytes: every printable character is one square of
    30000 units on an em of 16 units."""
    side = 30000
    outline = struct.pack(">hhhhh", 1, 0, 0, side, side) + struct.pack(">HH", 3, 0) + bytes([1] * 4)
    outline += struct.pack(">hhhh", 0, side, 0, -side) + struct.pack(">hhhh", 0, 0, side, 0)
    tables = {
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0x000B, 16, 0, 0, 0, 0,
                             side, side, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">Ihhh" + "H" + "hhhhhh" + "hhhh" + "h" + "H", 0x10000, 16, -4, 0, side, 0, 0, side, 1,
                             0, 0, 0, 0, 0, 0, 0, 2),
        b"maxp": struct.pack(">I" + "H" * 14, 0x10000, 2, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b"hmtx": struct.pack(">HhHh", 0, 0, side, 0),
        b"glyf": outline,
        b"loca": struct.pack(">HHH", 0, 0, len(outline) // 2),
        b"cmap": struct.pack(">HHHHI", 0, 1, 3, 1, 12)
        + struct.pack(">HHHHHHH", 4, 32, 0, 4, 4, 1, 0)
        + struct.pack(">9H", 0x7E, 0xFFFF, 0, 0x20, 0xFFFF, (1 - 0x20) & 0xFFFF, 1, 0, 0),
        b"post": struct.pack(">IihhIIIII", 0x30000, 0, -2, 1, 0, 0, 0, 0, 0),
    }
    return font_of(tables)


def font_grown_by_control_values(path, size):
    """The font grown to `size` bytes by its control value table, which FreeType copies
    into every face it opens (twice its size) and into every hinted size."""
    with open(path, "rb") as source:
        tables = tables_of(source.read())
    tables.pop(b"cvt ", None)
    rest = len(font_of(tables)) + 16
    tables[b"cvt "] = bytes((size - rest) & ~1)
    return font_of(tables)


def font_of_long_pre_program(path):
    """The font with a pre-program that shifts the whole twilight zone, of 65000 points,
    again and again: FreeType runs it at every hinted size until its limit of a million
    instructions stops it, seconds each time."""
    twilight = 65000
    with open(path, "rb") as source:
        tables = tables_of(source.read())
    # FreeType lets a program use at most twice as many twilight points as control values.
    tables[b"cvt "] = bytes(twilight)
    maxp = bytearray(tables[b"maxp"])
    struct.pack_into(">H", maxp, 16, twilight)
    struct.pack_into(">H", maxp, 24, max(8, struct.unpack_from(">H", maxp, 24)[0]))
    tables[b"maxp"] = bytes(maxp)
    program = b"\xB0\x00\x16"  # PUSHB 0, SZPS: every zone pointer at the twilight zone
    loop = len(program)
    program += b"\xB0\x00\x36" * 2000  # PUSHB 0, SHZ: shift zone 0
    program += b"\xB8" + struct.pack(">h", loop - (len(program) + 3)) + b"\x1C"  # PUSHW back, JMPR
    tables[b"prep"] = program
    return font_of(tables)


# --- the rows -------------------------------------------------------------------------------
def append_sheet(skin, text):
    with open(os.path.join(skin, "stylesheets", SHEET), "a") as sheet:
        sheet.write("\n" + text + "\n")


def prepend_sheet(skin, text):
    """Rules that come first: of two rules as specific, the first one wins."""
    path = os.path.join(skin, "stylesheets", SHEET)
    with open(path) as sheet:
        rest = sheet.read()
    with open(path, "w") as sheet:
        sheet.write(text + "\n" + rest)


# The page's own widgets, each named by its id.
SHOWN_LABELS = ("Label#FirmwareUpdaterTitlePanelHeadline", "MultilineLabel#FirmwareUpdaterInfoPanelLabel")
SHOWN_BUTTONS = ("Button#FirmwareUpdaterButtonAction", "Button#FirmwareUpdaterButtonQuit")
SHOWN_BARS = ("Bar#FirmwareUpdaterBodyPanel", "Bar#FirmwareUpdaterTitlePanel", "Bar#FirmwareUpdaterInfoPanel")


def on_each(selectors, declarations):
    return "\n".join("%s { %s }" % (selector, declarations) for selector in selectors)


def write(skin, folder, name, data):
    with open(os.path.join(skin, folder, name), "wb") as out:
        out.write(data)


def rule_of(selectors, declarations):
    return (", ".join("Label#s%d" % i for i in range(selectors)) + " {\n"
            + "".join("    p%d: 1;\n" % i for i in range(declarations)) + "}")


def spellings_of(name, count):
    forms = ["./" * k + name for k in range(count // 2)] + [".\\" * k + name.upper() for k in range(count - count // 2)]
    return forms[:count]


def constant_uses(count):
    """One constant of a 400 KB word, then a rule naming it for each of count ids."""
    return ("@define $long %s;\n" % ("w" * (400 << 10))
            + "".join("*#u%d{x:$long}\n" % i for i in range(count)))


def selectors_of_one_value(count):
    """One rule of count selectors and one declaration of a 600 KB word."""
    return ",".join("*#s%d" % i for i in range(count)) + "{x:%s}" % ("w" * (600 << 10))


def picture_references(count):
    """One picture of a 300 KB name, named by count rules each with a frame count of its own."""
    return ("@define $picture url(\"%s.png\");\n" % ("p" * (300 << 10))
            + "".join("P#%d{image:$picture;animations:%d}\n" % (i, i) for i in range(count)))


def long_name_uses(name, count, declarations):
    """One constant of a name no file can have, named by count rules; declarations(i) gives
    the i-th rule's words around it."""
    return "@define $n %s;\n" % name + "".join("*#f%d{%s}\n" % (i, declarations(i)) for i in range(count))


def big_font(font, size):
    with open(font, "rb") as source:
        data = source.read()
    return data + bytes(size - len(data))


# Just under the 4 MB a font file may have: its faces cost what its control values cost.
FONT_4MB = (4 << 20) - 1024


def font_rules(selector, count, declarations):
    """Rules that each name the display font: they match nothing, but each is folded, so
    each asks for its font when the sheet is read."""
    return "\n".join("%s%d { font-name: url(\"raldo.ttf\"); %s }" % (selector, i, declarations(i))
                     for i in range(count))


def at_sizes(skin, font, count):
    write(skin, "fonts", "raldo.ttf", font_grown_by_control_values(font, FONT_4MB))
    append_sheet(skin, font_rules("Label#size", count, lambda i: "font-size: %d;" % (13 + i)))


def in_styles(skin, font):
    """Every style at 40 sizes, hinted and not: 320 fonts of 80 kinds of face before."""
    write(skin, "fonts", "raldo.ttf", font_grown_by_control_values(font, FONT_4MB))
    styles = [(style, hinting) for style in ("normal", "bold", "italic", "underline") for hinting in ("true", "false")]
    append_sheet(skin, font_rules("Label#style", 40 * len(styles), lambda i: "font-size: %d; font-style: %s; "
                                  "font-hinting: %s;" % (13 + i // len(styles), *styles[i % len(styles)])))


ACCENTED = "\u00e0\u00e9\u00ee\u00f5\u00fc\u00e7\u00f1\u00e5\u00f8\u00e6\u00eb\u00ef\u00f4\u00fa"


def accented_spellings(count):
    """Names that differ only in the case of their accented letters, in the Windows code page
    the updater's file calls read narrow names in."""
    letters = len(bin(count - 1)) - 2
    return ["".join(c.upper() if i >> k & 1 else c for k, c in enumerate(ACCENTED[:letters])) + ".ttf"
            for i in range(count)]


def under_spellings(skin, font, count):
    names = accented_spellings(count)
    write(skin, "fonts", names[0], font_grown_by_control_values(font, FONT_4MB))
    rules = "\n".join("Label#spelling%d { font-name: url(\"%s\"); font-size: 13; }" % (i, name)
                      for i, name in enumerate(names))
    with open(os.path.join(skin, "stylesheets", SHEET), "ab") as sheet:
        sheet.write(("\n" + rules + "\n").encode("cp1252"))


def long_pre_program(skin, font):
    """The shown labels and buttons each at a size of their own, hinted: the program runs
    at the first glyph of each size."""
    write(skin, "fonts", "raldo.ttf", font_of_long_pre_program(font))
    shown = SHOWN_LABELS + SHOWN_BUTTONS
    prepend_sheet(skin, "\n".join("%s { font-name: url(\"raldo.ttf\"); font-size: %d; font-hinting: true; }"
                                  % (selector, 12 + i) for i, selector in enumerate(shown)))



def at_512_px(skin, font_data):
    """The skin's font replaced, and every font size of the sheet set to 512 px."""
    write(skin, "fonts", "raldo.ttf", font_data)
    path = os.path.join(skin, "stylesheets", SHEET)
    with open(path) as sheet:
        text = sheet.read()
    text = re.sub(r"(@define \$font\w*Size) \d+;", r"\1 512;", text)
    with open(path, "w") as sheet:
        sheet.write(re.sub(r"font-size: *\d+;", "font-size: 512;", text))


def fonts_for_each_name(skin, data):
    """Each font-name of the sheet a file of its own holding `data`."""
    path = os.path.join(skin, "stylesheets", SHEET)
    with open(path) as sheet:
        text = sheet.read()
    counter = itertools.count()
    text = re.sub(r"font-name: *\$fontRaldoId;", lambda _: 'font-name: url("own%d.ttf");' % next(counter), text)
    for k in range(next(counter)):
        write(skin, "fonts", "own%d.ttf" % k, data)
    with open(path, "w") as sheet:
        sheet.write(text)


# --- costs inside FreeType, Little CMS and libpng --------------------------------------------
# The picture every state of the page shows.
HEADER_PICTURE = "Bg_Header_FU.png"


def skin_font(make):
    return lambda skin, font: write(skin, "fonts", "raldo.ttf", make())


def header_picture(make):
    return lambda skin, font: write(skin, "pictures", HEADER_PICTURE, make())


def header_picture_changed(change):
    """The skin's own header picture, changed."""
    def changed(skin, font):
        with open(os.path.join(skin, "pictures", HEADER_PICTURE), "rb") as picture:
            write(skin, "pictures", HEADER_PICTURE, change(picture.read()))
    return changed


def chunks_over_every_picture(skin, count):
    """`count` bad-CRC chunks shared out over the skin's own pictures, each kept whole; the
    folder must stay within its 32 MB."""
    folder = os.path.join(skin, "pictures")
    names = sorted(os.listdir(folder))
    for k, name in enumerate(names):
        with open(os.path.join(folder, name), "rb") as picture:
            data = picture.read()
        share = count // len(names) + (1 if k < count % len(names) else 0)
        write(skin, "pictures", name, with_chunks_after_header(data, bad_crc_chunks(share)))
    size = sum(os.path.getsize(os.path.join(root, f)) for root, _, files in os.walk(skin) for f in files)
    if size > SKIN_FOLDER_BYTES:
        raise ValueError("%d chunks take the skin to %d bytes, past %d" % (count, size, SKIN_FOLDER_BYTES))


# --- pictures that multiply -------------------------------------------------------------
# 2048 x 2048 and 500 refinement scans (the most one picture may have): about 1.3 s to decode.
COSTLY_JPEG = refinement_jpeg(2048, 2048, 500)
IMAGE_LINE = re.compile(r"^(\s*)image: [^;\n]*;", re.M)
ANIMATIONS_LINE = re.compile(r"^\s*animations: *\d+;\n", re.M)


def imports_missing_among_empty_files(skin, imports, files):
    folder = os.path.join(skin, "stylesheets")
    for k in range(files):
        open(os.path.join(folder, "empty%d.txt" % k), "wb").close()
    prepend_sheet(skin, "".join("@import url(\"missing%d.txt\");\n" % k for k in range(imports)))


def picture_rules(skin, replace, extra_rules=()):
    """Each rule's picture declaration replaced by replace(k, declaration) for the k-th rule,
    frame counts dropped, and rules of widgets the page does not have appended."""
    path = os.path.join(skin, "stylesheets", SHEET)
    with open(path, encoding="utf-8") as sheet:
        text = ANIMATIONS_LINE.sub("", sheet.read())
    counter = itertools.count()
    text = IMAGE_LINE.sub(lambda m: m.group(1) + replace(next(counter), m.group(0).strip()), text)
    # The program reads a sheet's names in its code page, Windows-1252 under this Wine.
    with open(path, "w", encoding="cp1252") as sheet:
        sheet.write(text + "\n" + "\n".join(extra_rules) + "\n")


def costly_pictures(skin, count):
    """Every picture of the skin a costly JPEG, each rule's dye mask another, and past those,
    rules of widgets the page does not have naming more: `count` distinct files in all."""
    folder = os.path.join(skin, "pictures")
    own = sorted(os.listdir(folder))
    for name in own:
        write(skin, "pictures", name, COSTLY_JPEG)
    masks = len(own)
    for k in range(count - len(own)):
        write(skin, "pictures", "costly%d.jpg" % k, COSTLY_JPEG)
    picture_rules(skin, lambda k, image: image + (' dye-mask: url("costly%d.jpg");' % k if k < masks else ""),
                  ['Label#unused%d { image: url("costly%d.jpg"); }' % (k, k) for k in range(masks, count - len(own))])


def one_jpeg_named(skin, count, name_of):
    """One costly JPEG named by each rule as its picture and its dye mask, and past those by rules
    of widgets the page does not have, `count` times in all; name_of(k) gives the k-th
    declaration's words."""
    write(skin, "pictures", "bild-\u00e0\u00e1\u00e2\u00e3\u00e4\u00e5\u00e8\u00e9\u00ea\u00eb\u00ec\u00ed.jpg",
          COSTLY_JPEG)
    with open(os.path.join(skin, "stylesheets", SHEET), encoding="utf-8") as sheet:
        rules = IMAGE_LINE.findall(sheet.read())
    images = min(len(rules), count)
    masks = min(len(rules), count - images)

    def replace(k, _):
        words = "image: %s;" % name_of(k, "image")
        if k < masks:
            words += " dye-mask: %s;" % name_of(images + k, "dye-mask")
        return words
    done = images + masks
    picture_rules(skin, replace, ["Label#unused%d { image: %s; }" % (k, name_of(k, "image"))
                                  for k in range(done, count)])


def accented_spelling(k):
    """The k-th spelling of the picture's name: the case of its twelve accented letters."""
    letters = "\u00e0\u00e1\u00e2\u00e3\u00e4\u00e5\u00e8\u00e9\u00ea\u00eb\u00ec\u00ed"
    return "bild-" + "".join(c.upper() if k >> i & 1 else c for i, c in enumerate(letters)) + ".jpg"


def with_frame_counts(k, kind):
    name = 'url("%s")' % accented_spelling(0)
    return name + ("; animations: %d" if kind == "image" else "; dye-mask-animations: %d") % (k + 2)


def with_spellings(k, _):
    return 'url("%s")' % accented_spelling(k)


# --- two limits at once -----------------------------------------------------------------
def spellings_at_sizes(skin, font, spellings, sizes):
    """One 4 MB font named under `spellings` spellings, each at `sizes` sizes."""
    names = accented_spellings(spellings)
    write(skin, "fonts", names[0], font_grown_by_control_values(font, FONT_4MB))
    rules = "\n".join("Label#n%ds%d { font-name: url(\"%s\"); font-size: %d; }" % (i, size, name, 13 + size)
                      for i, name in enumerate(names) for size in range(sizes))
    with open(os.path.join(skin, "stylesheets", SHEET), "ab") as sheet:
        sheet.write(("\n" + rules + "\n").encode("cp1252"))


def pictures_and_constant(skin, pictures, uses):
    """Costly JPEGs as every picture, and a long constant named by many rules: the pictures'
    work and the sheet's memory from one skin."""
    costly_pictures(skin, pictures)
    append_sheet(skin, constant_uses(uses))


def sizes_and_selectors(skin, font, sizes, selectors):
    """A 4 MB font at many sizes, and one long value under many selectors."""
    at_sizes(skin, font, sizes)
    append_sheet(skin, selectors_of_one_value(selectors))


ROWS = {
    "own-skin": lambda skin, font: None,
    "font-huge-outline": lambda skin, font: write(skin, "fonts", "raldo.ttf", font_of_huge_outline()),
    "font-huge-outline-every-size": lambda skin, font: (
        write(skin, "fonts", "raldo.ttf", font_of_huge_outline()),
        append_sheet(skin, "\n".join("Label#size%d { font-name: url(\"raldo.ttf\"); font-size: %d; }" % (s, s)
                                     for s in (8, 40, 200)))),
    "rule-2000-selectors-2000-declarations": lambda skin, font: append_sheet(skin, rule_of(2000, 2000)),
    "rules-within-the-budget-many-times": lambda skin, font: append_sheet(
        skin, "\n".join(rule_of(140, 140) for _ in range(40))),
    "jpeg-progressive-16384x4096": lambda skin, font: write(skin, "pictures", "device.png",
                                                            progressive_jpeg(16384, 4096, 0)),
    "jpeg-20000-scans": lambda skin, font: write(skin, "pictures", "device.png",
                                                 progressive_jpeg(4096, 4096, 20000)),
    "jpeg-20000-scans-in-the-header": lambda skin, font: write(skin, "pictures", "Bg_Header_FU.png",
                                                               progressive_jpeg(4096, 4096, 20000)),
    "sheet-of-2-million-errors": lambda skin, font: append_sheet(skin, "%\n" * 2000000),
    "sheet-of-400000-undefined-constants": lambda skin, font: append_sheet(
        skin, "Label#x { a: $u; }\n" * 400000),
    # Within the bytes a sheet may have: the errors themselves are what is bounded.
    "sheet-of-450000-errors": lambda skin, font: append_sheet(skin, "%\n" * 450000),
    "sheet-of-50000-undefined-constants": lambda skin, font: append_sheet(skin, "Label#x { a: $u; }\n" * 50000),
    # Sheets cut short before a word is styled: the parse stops at its 10,000th error, or the
    # first rule alone would pass the rules a sheet stores.
    "sheet-cut-before-its-first-rule-by-10000-errors": lambda skin, font: prepend_sheet(skin, "%\n" * 10000),
    "sheet-first-rule-of-150-selectors-by-150-declarations": lambda skin, font: prepend_sheet(
        skin, rule_of(150, 150)),
    "font-30mb-under-100-spellings": lambda skin, font: (
        write(skin, "fonts", "raldo.ttf", big_font(font, 30 << 20)),
        append_sheet(skin, "\n".join("Label#spelling%d { font-name: url(\"%s\"); font-size: 13; }" % (i, name)
                                     for i, name in enumerate(spellings_of("raldo.ttf", 100))))),
    "font-3mb-under-100-spellings": lambda skin, font: (
        write(skin, "fonts", "raldo.ttf", big_font(font, 3 << 20)),
        append_sheet(skin, "\n".join("Label#spelling%d { font-name: url(\"%s\"); font-size: 13; }" % (i, name)
                                     for i, name in enumerate(spellings_of("raldo.ttf", 100))))),
    "font-over-the-file-budget": lambda skin, font: write(skin, "fonts", "raldo.ttf", big_font(font, 33 << 20)),
    "nine-slice-margins-near-int-max": lambda skin, font: prepend_sheet(
        skin, on_each(SHOWN_BARS, "image: url(\"Bg_Inner_FU.png\"); fixed-left: 2147483600; fixed-right: 2147483600; "
                                  "fixed-top: 2147483647; fixed-bottom: -2147483648;")),
    "nine-slice-margins-larger-than-the-picture": lambda skin, font: prepend_sheet(
        skin, on_each(SHOWN_BARS, "image: url(\"Bg_Inner_FU.png\"); fixed-left: 100000; fixed-right: 100000; "
                                  "fixed-top: -5; fixed-bottom: 40;")),
    "sheet-numbers-near-int-max": lambda skin, font: prepend_sheet(
        skin, on_each(SHOWN_BARS + SHOWN_BUTTONS + SHOWN_LABELS,
                      "image: url(\"Busywheel.png\"); animations: 2147483647; animation-index: -2147483648; "
                      "relative-left: 2147483647; relative-top: -2147483648; foreground-relative-left: 2147483647; "
                      "margin-left: 2147483647; margin-right: 2147483647; outer-margin: 2147483647; "
                      "width: 2147483647; height: -2147483648;")),
    "font-sizes-huge-everywhere": lambda skin, font: prepend_sheet(
        skin, on_each(SHOWN_LABELS + SHOWN_BUTTONS,
                      "font-name: url(\"raldo.ttf\"); font-size: 2147483647;")),
    "font-sizes-many": lambda skin, font: prepend_sheet(
        skin, "\n".join(on_each(SHOWN_LABELS + SHOWN_BUTTONS,
                                 "font-name: url(\"raldo.ttf\"); font-size: %d;" % size)
                         for size in (300, 700, 1500, 5000, 65535))),
    "png-of-127-text-chunks": lambda skin, font: write(skin, "pictures", "device.png",
                                                       png_of_text_chunks(127, 7900000)),
    "device-names": lambda skin, font: prepend_sheet(
        skin, "@import url(\"AUX.txt\");\n@import url(\"sub/con.txt\");\n"
              + on_each(SHOWN_BARS[:1], "image: url(\"COM3.png\");") + "\n"
              + on_each(SHOWN_BARS[1:2], "image: url(\"pictures/LPT1 .png\");") + "\n"
              + on_each(SHOWN_LABELS, "font-name: url(\"nul.ttf\");") + "\n"
              + on_each(SHOWN_BUTTONS, "font-name: url(\"fonts/CON.ttf\"); image: url(\"CONIN$\");")),
    # Each of about 32 MB decoded, the most one picture may take: together far past the total kept.
    "pictures-past-their-total": lambda skin, font: [
        write(skin, "pictures", name, png(2896, 2896))
        for name in ("Bg_Header_FU.png", "Bg_Inner_FU.png", "Bg_Content.png", "device.png", "Bg_Status.png",
                     "Text_Display.png", "Logo_VM.png", "Icon_Big_Status.png", "button.png", "button_forward_FU.png",
                     "bottom_bar.png", "top_bar.png")],
    # Fonts: one file at many sizes, styles and spellings is one face, read once.
    "font-4mb-at-100-sizes": lambda skin, font: at_sizes(skin, font, 100),
    "font-4mb-at-200-sizes": lambda skin, font: at_sizes(skin, font, 200),
    "font-4mb-at-10000-sizes": lambda skin, font: at_sizes(skin, font, 10000),
    "font-4mb-in-every-style": in_styles,
    "font-4mb-under-128-accented-spellings": lambda skin, font: under_spellings(skin, font, 128),
    "font-4mb-under-256-accented-spellings": lambda skin, font: under_spellings(skin, font, 256),
    "font-4mb-under-12800-accented-spellings": lambda skin, font: under_spellings(skin, font, 12800),
    "font-of-a-long-pre-program-hinted": long_pre_program,
    # --- costs inside the libraries: each the skin with one file replaced, the sheet as it is ---
    # FreeType hints a "tricky" family even when asked not to: the font's own pre-program runs.
    "font-named-mingliu-of-a-long-pre-program": lambda skin, font: write(
        skin, "fonts", "raldo.ttf", renamed(font_of_long_pre_program(font), "MingLiU")),
    # Composites two copies a level, every character mapped to the top: 2 ** depth loads a
    # glyph; 16 and 800 levels are twice and a hundred times a walk's bound of 8.
    "font-of-composites-16-deep-two-copies-a-level": skin_font(lambda: font_of_nested_composites(16)),
    "font-of-composites-20-deep-two-copies-a-level": skin_font(lambda: font_of_nested_composites(20)),
    "font-of-composites-800-deep-two-copies-a-level": skin_font(lambda: font_of_nested_composites(800)),
    # One composite of twice and a hundred times a tree's bound of 64 components.
    "font-of-a-composite-of-128-components-for-every-character": skin_font(lambda: font_of_wide_composite(128)),
    "font-of-a-composite-of-6400-components-for-every-character": skin_font(lambda: font_of_wide_composite(6400)),
    # Embedded bitmaps at the sheet's sizes, compounds two copies a level.
    "font-of-bitmap-compounds-26-deep-at-11-to-16-px": skin_font(lambda: font_of_bitmap_compounds(26)),
    "font-of-bitmap-compounds-52-deep-at-11-to-16-px": skin_font(lambda: font_of_bitmap_compounds(52)),
    # One serpentine glyph for every character, drawn at 512 px: the smooth rasteriser's
    # work grows with rows times edges, charged on its bound and refused past it.
    "font-of-a-serpentine-glyph-at-512-px": lambda skin, font: at_512_px(skin, font_of_serpentine()),
    # A font of its own for each of the sheet's 17 font-names, each listing 65,500 empty tables.
    "fonts-of-65500-empty-tables-17-names": lambda skin, font: fonts_for_each_name(
        skin, with_empty_tables(open(font, "rb").read(), 65500)),
    "font-pcf-gzip-of-tables-behind-2000-mb-of-zeros": skin_font(lambda: pcf_behind_zeros(2000 << 20)),
    "font-otf-cff-of-charstrings-of-19-million-operations": skin_font(lambda: otf_of_long_charstrings(19000000)),
    # CMYK JPEGs whose profiles cost Little CMS: a D2B0 pipeline of 10,001 stages, twice and a
    # hundred times that (8 MB, in 123 markers), and a plain table of 500 KB in 8 markers.
    "jpeg-cmyk-profile-of-a-10001-stage-pipeline": header_picture(
        lambda: cmyk_jpeg(16, 16, profile_of_a_long_pipeline(10001))),
    "jpeg-cmyk-profile-of-a-20002-stage-pipeline": header_picture(
        lambda: cmyk_jpeg(16, 16, profile_of_a_long_pipeline(20002))),
    "jpeg-cmyk-profile-of-a-1000100-stage-pipeline": header_picture(
        lambda: cmyk_jpeg(16, 16, profile_of_a_long_pipeline(1000100))),
    "jpeg-cmyk-profile-of-a-500-kb-table-in-8-markers": header_picture(
        lambda: cmyk_jpeg(16, 16, profile_of_a_large_table(17))),
    # Ancillary chunks of a wrong CRC, 12 bytes each: 30 MB in one picture, and the most the
    # folder's 32 MB holds shared out over its 27 pictures.
    "png-1x1-of-2500000-bad-crc-chunks": header_picture(lambda: png(1, 1, bad_crc_chunks(2500000))),
    "png-bad-crc-chunks-2700000-over-every-picture": lambda skin, font: chunks_over_every_picture(skin, 2700000),
    # Arithmetic-coded JPEGs, which a skin may not use: a refinement scan of a checkerboard walks
    # every block's 63 coefficients for a few bytes (1.8 MB), and AC scans of coefficients of
    # 16384 cost the decoder about 6 us a block each (24.7 MB).
    "jpeg-arithmetic-refinement-scans-496": header_picture(lambda: arithmetic_refinement_jpeg(2880, 496)),
    "jpeg-arithmetic-ac-16384-scans-490": header_picture(lambda: arithmetic_ac_jpeg(640, 490)),
    # The header's own rows after 850,000 empty dynamic-Huffman blocks (25 MB), whose code
    # tables inflate builds for no output.
    "png-of-850000-empty-deflate-blocks": header_picture_changed(lambda own: with_empty_deflate_blocks(own, 850000)),
    # A header picture whose pixels would pass the 32 MB of one picture: refused from its header.
    "png-header-of-8192-by-8192": header_picture(lambda: png(8192, 8192)),
    # --- pictures: one decode per file, the work budget spent once ---
    # Every picture a JPEG of 500 refinement scans, within every limit of one picture: twice
    # and a hundred times the skin's 27 pictures, each a file of its own.
    "jpeg-costly-pictures-54": lambda skin, font: costly_pictures(skin, 54),
    "jpeg-costly-pictures-2700": lambda skin, font: costly_pictures(skin, 2700),
    # One such JPEG under many sets of drawing properties (frame counts, mask frame counts)...
    "jpeg-500-scans-54-property-sets": lambda skin, font: one_jpeg_named(skin, 54, with_frame_counts),
    "jpeg-500-scans-2700-property-sets": lambda skin, font: one_jpeg_named(skin, 2700, with_frame_counts),
    # ...and under many spellings, differing in the case of accented letters.
    "jpeg-500-scans-54-spellings": lambda skin, font: one_jpeg_named(skin, 54, with_spellings),
    "jpeg-500-scans-2700-spellings": lambda skin, font: one_jpeg_named(skin, 2700, with_spellings),
    # Style sheets: constructs that multiply, each at twice and at a hundred times a count of 180
    # (a hundred times stays within the 20,000 rules a sheet may store beside the updater's own).
    "sheet-long-constant-used-360": lambda skin, font: append_sheet(skin, constant_uses(360)),
    "sheet-long-constant-used-18000": lambda skin, font: append_sheet(skin, constant_uses(18000)),
    "sheet-360-selectors-one-long-value": lambda skin, font: append_sheet(skin, selectors_of_one_value(360)),
    "sheet-18000-selectors-one-long-value": lambda skin, font: append_sheet(skin, selectors_of_one_value(18000)),
    "sheet-long-picture-name-at-360-frame-counts": lambda skin, font: append_sheet(skin, picture_references(360)),
    "sheet-long-picture-name-at-18000-frame-counts": lambda skin, font: append_sheet(skin, picture_references(18000)),
    # The same before the sheet's own rules: a name no file can have, refused where it is read.
    "sheet-long-picture-name-at-360-frame-counts-first": lambda skin, font: prepend_sheet(
        skin, picture_references(360)),
    # Names no file can have, each named by many rules that are each folded, so each asks for its
    # font: a file name of 600,000 letters at a size refused, the skin's own font behind
    # 300,000 "./", and a family of 600,000 letters at 400 sizes of its own.
    "font-name-of-600000-letters-in-9000-rules": lambda skin, font: append_sheet(skin, long_name_uses(
        'url("%s.ttf")' % ("n" * 600000), 9000, lambda i: "font-name:$n;font-size:999")),
    "font-name-of-300000-dot-slashes-in-1000-rules": lambda skin, font: append_sheet(skin, long_name_uses(
        'url("%sraldo.ttf")' % ("./" * 300000), 1000, lambda i: "font-name:$n;font-size:13")),
    "font-family-of-600000-letters-at-400-sizes": lambda skin, font: append_sheet(skin, long_name_uses(
        "f" * 600000, 400, lambda i: "font-family:$n;font-size:%d" % (13 + i))),
    # Two limits multiplied in one skin, each product far past a total, within the 1 MB sheet.
    "font-under-10-spellings-at-10-sizes": lambda skin, font: spellings_at_sizes(skin, font, 10, 10),
    "font-under-100-spellings-at-100-sizes": lambda skin, font: spellings_at_sizes(skin, font, 100, 100),
    "costly-pictures-54-and-a-long-constant-used-360": lambda skin, font: pictures_and_constant(skin, 54, 360),
    "costly-pictures-2700-and-a-long-constant-used-18000": lambda skin, font: pictures_and_constant(
        skin, 2700, 18000),
    "font-at-4000-sizes-and-4000-selectors-of-one-long-value": lambda skin, font: sizes_and_selectors(
        skin, font, 4000, 4000),
    # Names no file has, each looked up in a folder of 300,000 empty files, which Wine reads
    # whole to find that none matches in any case: each look-up is charged by the folder's entries.
    "imports-of-64-missing-names-among-300000-empty-files": lambda skin, font: imports_missing_among_empty_files(
        skin, 64, 300000),
}


# --- one row ---------------------------------------------------------------------------------
def row_processes(marker):
    """The Linux processes of this row, each with its command line: their environment names the row."""
    name, value = marker.decode().split("=", 1)
    found = []
    for pid in processes_with(name, value):
        line = command_line(pid)
        if line is not None:
            found.append((pid, line.lower().encode()))
    return found


def program_pid(marker, program):
    """The process that runs the program itself (not Wine's launcher or the desktop)."""
    name = os.path.basename(program).lower().encode()
    for pid, cmdline in row_processes(marker):
        if name in cmdline and b"explorer" not in cmdline:
            return pid
    return None


def peak_bytes(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return None


def different_pixels(a, b):
    """How many pixels of two screenshots differ; every one when their sizes do."""
    if a.size != b.size:
        return a.size[0] * a.size[1]
    a, b = a.convert("RGB"), b.convert("RGB")
    return sum(1 for p, q in zip(a.getdata(), b.getdata()) if p != q)


def cpu_seconds(pid):
    """The processor time the process has used, user and system."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


def shown_windows(display):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE],
                           capture_output=True, text=True, env=dict(os.environ, DISPLAY=display))
    return [int(window) for window in found.stdout.split()]


class Row:
    def __init__(self, name, args):
        self.name = name
        self.args = args
        self.folder = os.path.abspath(os.path.join(args.out, name))
        self.stderr_path = None
        self.lines = []
        self.failed = False
        self.page = None

    def say(self, text):
        self.lines.append(text)

    def fail(self, text):
        self.failed = True
        self.say("FAILED: " + text)

    def check_words(self, display):
        """The settled page as the screen shows it must hold its words; its screenshot is kept."""
        windows = shown_windows(display)
        if not windows:
            self.fail("the window is gone before its page could be read")
            return
        frame = window_frame(windows[0], display)
        image = client_screenshot(display, client_origin(frame))
        path = os.path.join(self.folder, "page.png")
        image.save(path)
        self.page = image
        lacking = lacking_words(image)
        known = PAGES_WITHOUT_WORDS.get(self.name)
        if lacking and known:
            self.say("no text in the %s, as the skin lays it out: %s; screenshot %s"
                     % (", ".join(lacking), known, path))
        elif lacking:
            self.fail("the page lacks its words: no text in the %s; screenshot %s (window at %s)"
                      % (", ".join(lacking), path, frame))
        elif known:
            self.say("the page holds its words, though listed without them (%s)" % known)

    def check_same_page(self, own):
        """The page the program's own resources give back must be the own skin's page."""
        why = SAME_AS_OWN_PAGE[self.name]
        if own is None:
            self.fail("the own skin's page, to compare with, was not read")
            return
        differing = different_pixels(own, self.page)
        if differing:
            self.fail("%d pixels differ from the own skin's page (%s); screenshot %s"
                      % (differing, why, os.path.join(self.folder, "page.png")))
        else:
            self.say("the own skin's page, to the pixel (%s)" % why)

    def make_skin(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        skin = os.path.join(self.folder, "skin")
        for sub in ("pictures", "stylesheets", "fonts"):
            os.makedirs(os.path.join(skin, sub))
        resources = self.args.resources
        for picture in os.listdir(os.path.join(resources, "pictures")):
            shutil.copy(os.path.join(resources, "pictures", picture), os.path.join(skin, "pictures"))
        shutil.copy(os.path.join(resources, "stylesheets", SHEET), os.path.join(skin, "stylesheets"))
        shutil.copy(self.args.font, os.path.join(skin, "fonts", "raldo.ttf"))
        ROWS[self.name](skin, self.args.font)
        size = sum(os.path.getsize(os.path.join(root, f)) for root, _, files in os.walk(skin) for f in files)
        self.say("skin of %d bytes" % size)

    def run(self, server):
        try:
            self.make_skin()
            xvfb, display = start_xvfb()
        except Exception as error:  # noqa: BLE001 - a row that cannot start is a failed row
            self.fail("could not prepare the row: %s" % error)
            return
        # Named by its folder: two rows of one skin may run side by side.
        marker = ("Q7_HOSTILE_SKIN_ROW=%s-%d" % (os.path.basename(self.folder), os.getpid())).encode()
        env = server.environment(DISPLAY=display, WINEDEBUG=WINE_ERRORS, Q7_SIMULATED_SCENARIO="up-to-date",
                                 Q7_HOSTILE_SKIN_ROW=marker.split(b"=", 1)[1].decode())
        command = ["wine", "explorer", "/desktop=q7-skin-%s,800x500" % self.name, self.args.program]
        self.stderr_path = os.path.join(self.folder, "program-stderr.txt")

        def launch():
            stderr = open(self.stderr_path, "w")
            return stderr, subprocess.Popen(command, cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=stderr)

        stderr, process = launch()
        started = time.monotonic()
        pid, peak, cpu, shown_after = None, 0, 0.0, None
        started_again = False
        try:
            while time.monotonic() - started < WINDOW_SECONDS + SETTLE_SECONDS:
                pid = pid or program_pid(marker, self.args.program)
                if pid:
                    peak = max(peak, peak_bytes(pid) or 0)
                    cpu = cpu_seconds(pid) or cpu
                # Past the budget the row has failed: it is stopped before it takes the machine.
                if peak >= PROCESS_BYTES:
                    break
                if shown_after is None and shown_windows(display):
                    shown_after = time.monotonic() - started
                if shown_after is not None and time.monotonic() - started > shown_after + SETTLE_SECONDS:
                    break
                if shown_after is None and time.monotonic() - started > WINDOW_SECONDS:
                    break
                # Wine's launcher ended and left nothing of the row running: no window will come.
                if shown_after is None and process.poll() is not None and not row_processes(marker):
                    failure = wine_start_failure(self.stderr_path) if pid is None else None
                    if failure is None or started_again:
                        break
                    # Wine could not start the launcher and none of the row ran: once more.
                    stderr.close()
                    first = os.path.join(self.folder, "program-stderr-first-start.txt")
                    os.replace(self.stderr_path, first)
                    self.say("started again: Wine could not start the row's launcher (exit code %d after %.1f s, "
                             "none of the row ran): %s; its stderr kept as %s"
                             % (process.returncode, time.monotonic() - started, failure, first))
                    started_again = True
                    stderr, process = launch()
                    started = time.monotonic()
                    continue
                time.sleep(0.05)
            idle_processor = None
            if pid and shown_after is not None and peak < PROCESS_BYTES:
                before = cpu_seconds(pid)
                time.sleep(IDLE_SECONDS)
                after = cpu_seconds(pid)
                if before is not None and after is not None:
                    idle_processor = after - before
            alive = pid is not None and peak_bytes(pid) is not None
            if pid:
                peak = max(peak, peak_bytes(pid) or 0)
                cpu = cpu_seconds(pid) or cpu
            waited = time.monotonic() - started
            if shown_after is None and waited < WINDOW_SECONDS:
                self.fail("no window: the row's Wine processes ended after %.1f s" % waited)
            elif shown_after is None:
                self.fail("no window within %d s" % WINDOW_SECONDS)
            else:
                self.say("window after %.1f s" % shown_after)
            self.say("peak memory %.0f MB, processor %.1f s" % (peak / 1048576.0, cpu))
            if idle_processor is not None:
                self.say("processor %.2f s in the %d s after" % (idle_processor, IDLE_SECONDS))
                if idle_processor > IDLE_PROCESSOR_SECONDS:
                    self.fail("not idle: processor %.2f s in %d s once settled, not under %.1f s"
                              % (idle_processor, IDLE_SECONDS, IDLE_PROCESSOR_SECONDS))
            if peak >= PROCESS_BYTES:
                self.fail("peak memory %.0f MB, not under %d MB" % (peak / 1048576.0, PROCESS_BYTES >> 20))
            if pid is None:
                self.fail("the program's process was never found: %s" % self.launch_state(process, marker))
            elif not alive:
                self.fail("the program is no longer running")
            elif shown_after is not None:
                self.check_words(display)
        finally:
            others = row_processes(marker)
            for other, _ in others:
                subprocess.run(["kill", "-9", str(other)], check=False)
            process.kill()
            process.wait()
            stderr.close()
            xvfb.kill()
            xvfb.wait()
            # The next row on this server starts once the server has let this one go.
            if not wait_gone([other for other, _ in others], 10):
                self.fail("the row's Wine processes outlived kill -9 by 10 s")
        if self.failed:
            self.say_stderr()

    def launch_state(self, launcher, marker):
        """What a row whose program never appeared left running: Wine's launcher, the desktop."""
        state = "Wine's launcher %s" % ("ended with exit code %d" % launcher.returncode
                                         if launcher.poll() is not None else "still runs")
        seen = [line.decode(errors="replace") for _, line in row_processes(marker)]
        return "%s; the row's processes: %s" % (state, "; ".join(seen) or "none")

    def say_stderr(self):
        """The end of the program's stderr, Wine's own errors among it, kept in the row's folder."""
        if self.stderr_path:
            for line in stderr_report(self.stderr_path, "its stderr"):
                self.say(line)


def main():
    parser = argparse.ArgumentParser()
    for name in ("--program", "--resources", "--font", "--out"):
        parser.add_argument(name, required=True)
    parser.add_argument("rows", nargs="*", help="rows to run (all when none): " + ", ".join(ROWS))
    args = parser.parse_args()
    unknown = [row for row in list(args.rows) + list(PAGES_WITHOUT_WORDS) + list(SAME_AS_OWN_PAGE)
               if row not in ROWS]
    if unknown:
        print("unknown rows: %s" % ", ".join(unknown))
        return 64
    for path in (args.program, args.font, os.path.join(args.resources, "stylesheets", SHEET)):
        if not os.path.isfile(path):
            print("missing input: %s" % path)
            return 1
    started = time.monotonic()
    names = list(args.rows or ROWS)
    if OWN_SKIN not in names and any(name in SAME_AS_OWN_PAGE for name in names):
        names.insert(0, OWN_SKIN)
    rows = [Row(name, args) for name in names]
    servers = ServerPool(PARALLEL_ROWS, os.path.join(args.out, "wine-servers"))

    def run(row):
        with servers.server() as server:
            try:
                row.run(server)
            except Exception as error:  # noqa: BLE001 - a row the harness could not run is a failed row
                row.fail("the harness failed: %r" % error)

    try:
        with servers:
            threads = [threading.Thread(target=run, args=(row,)) for row in rows]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
    except RuntimeError as error:
        print(error)
        return 1
    own = next(row for row in rows if row.name == OWN_SKIN) if OWN_SKIN in names else None
    for row in rows:
        if row.name in SAME_AS_OWN_PAGE and row.page is not None:
            row.check_same_page(own.page if own else None)
    for row in rows:
        print("=== %s: %s\n    %s" % (row.name, "FAILED" if row.failed else "ok", "\n    ".join(row.lines)))
    failed = [row.name for row in rows if row.failed]
    print("%d hostile skins in %.1f s; failed: %s" % (len(rows), time.monotonic() - started,
                                                      ", ".join(failed) or "none"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
