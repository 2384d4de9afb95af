"""Font files that cost FreeType far more than their bytes, built from their tables with
plain struct packing: shared by the hostile skins (hostile_skins.py) and the whole-skin fuzz
seeds (fuzz/seeds/make_hostile_skins.py)."""

import struct
import zlib

# Every character a page's text may use: printable ASCII and Latin-1.
CHARACTERS = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
UNITS_PER_EM = 2048


# --- the sfnt container ---------------------------------------------------------------------
def tables_of(font):
    """The tables of a TrueType file by tag."""
    count = struct.unpack(">H", font[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i])
        tables[tag] = font[offset:offset + length]
    return tables


def font_of(tables, version=0x10000):
    """An sfnt file of these tables (checksums left zero: FreeType does not read them);
    `version` 0x4F54544F ("OTTO") for CFF outlines."""
    power = 1 << (len(tables).bit_length() - 1)
    # Of more than 4095 tables the search fields overflow: FreeType does not read them.
    directory = struct.pack(">IHHHH", version, len(tables), power * 16 & 0xFFFF, power.bit_length() - 1,
                            (len(tables) * 16 - power * 16) & 0xFFFF)
    body = b""
    offset = 12 + 16 * len(tables)
    for tag in sorted(tables):
        directory += tag + struct.pack(">III", 0, offset + len(body), len(tables[tag]))
        body += tables[tag] + bytes(-len(tables[tag]) % 4)
    return directory + body


def name_table(family):
    """Family and style names, in Windows' Unicode encoding, where FreeType looks first."""
    records = [(1, family), (2, "Regular")]
    strings = b""
    entries = b""
    for name_id, text in records:
        data = text.encode("utf-16-be")
        entries += struct.pack(">6H", 3, 1, 0x409, name_id, len(data), len(strings))
        strings += data
    return struct.pack(">3H", 0, len(records), 6 + 12 * len(records)) + entries + strings


def renamed(font, family):
    """The font with its family named `family`."""
    tables = tables_of(font)
    tables[b"name"] = name_table(family)
    return font_of(tables)


def cmap_of(glyph_of):
    """A format 4 cmap of one segment per character, each character to its glyph."""
    codes = sorted(glyph_of)
    ends = codes + [0xFFFF]
    deltas = [(glyph_of[c] - c) & 0xFFFF for c in codes] + [1]
    count = len(ends)
    power = 1 << (count.bit_length() - 1)
    sub = struct.pack(">7H", 4, 16 + 8 * count, 0, 2 * count, 2 * power, power.bit_length() - 1,
                      2 * count - 2 * power)
    sub += struct.pack(">%dH" % count, *ends) + b"\0\0" + struct.pack(">%dH" % count, *ends)
    sub += struct.pack(">%dH" % count, *deltas) + bytes(2 * count)
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def metric_tables(glyphs, box, composites=(0, 0, 0, 0), version=0x10000):
    """head, hhea, hmtx, maxp and post of a face of `glyphs` glyphs within `box` (xMin, yMin,
    xMax, yMax), whose composites declare at most composites = (points, contours, components,
    depth), truthfully."""
    x_min, y_min, x_max, y_max = box
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0x000B, UNITS_PER_EM, 0, 0,
                       x_min, y_min, x_max, y_max, 0, 8, 2, 1, 0)
    hhea = struct.pack(">Ihhh" + "H" + "hhhhhh" + "hhhh" + "h" + "H", 0x10000, y_max, y_min, 0, x_max, 0, 0, x_max,
                       1, 0, 0, 0, 0, 0, 0, 0, 1)
    points, contours, components, depth = (min(n, 0xFFFF) for n in composites)
    if version == 0x10000:
        maxp = struct.pack(">IH" + "H" * 13, 0x10000, glyphs, 4, 1, points, contours, 2, 0, 0, 0, 0, 0, 0,
                           components, depth)
    else:
        maxp = struct.pack(">IH", 0x5000, glyphs)
    return {
        b"head": head,
        b"hhea": hhea,
        b"hmtx": struct.pack(">Hh", x_max, 0) + bytes(2 * (glyphs - 1)),  # one advance, each bearing
        b"maxp": maxp,
        b"post": struct.pack(">IihhIIIII", 0x30000, 0, -2, 1, 0, 0, 0, 0, 0),
        b"name": name_table("Hostile"),
    }


# --- TrueType outlines ----------------------------------------------------------------------
SQUARE_SIDE = 1200


def square_glyph(side=SQUARE_SIDE):
    """One contour of four on-curve points."""
    glyph = struct.pack(">hhhhh", 1, 0, 0, side, side) + struct.pack(">HH", 3, 0) + bytes([1] * 4)
    return glyph + struct.pack(">4h", 0, side, 0, -side) + struct.pack(">4h", 0, 0, side, 0)


def composite_glyph(components, side=SQUARE_SIDE):
    """A composite of the given glyph indices, each placed at the origin (offsets as bytes)."""
    out = struct.pack(">hhhhh", -1, 0, 0, side, side)
    for i, index in enumerate(components):
        more = 0x0020 if i + 1 < len(components) else 0
        out += struct.pack(">HHbb", 0x0002 | more, index, 0, 0)  # ARGS_ARE_XY_VALUES
    return out


def truetype_font(glyphs, top, composites=(0, 0, 0, 0), extra=None, box=(0, 0, SQUARE_SIDE, SQUARE_SIDE)):
    """A TrueType font of these glyph programs (glyph 0, the missing glyph, empty), every
    character mapped to glyph `top`; `extra` tables added or replacing the made ones."""
    glyf = b""
    loca = [0]
    for glyph in [b""] + glyphs:
        glyf += glyph + bytes(-len(glyph) % 4)
        loca.append(len(glyf))
    tables = metric_tables(len(loca) - 1, box, composites)
    tables[b"glyf"] = glyf
    tables[b"loca"] = struct.pack(">%dI" % len(loca), *loca)
    tables[b"cmap"] = cmap_of({c: top for c in CHARACTERS})
    tables.update(extra or {})
    return font_of(tables)


def contour_glyph(points):
    """One contour of on-curve points (x, y), each step two bytes in x, then in y."""
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    glyph = struct.pack(">hhhhhHH", 1, min(xs), min(ys), max(xs), max(ys), len(points) - 1, 0)
    glyph += bytes([1] * len(points))
    glyph += b"".join(struct.pack(">h", b - a) for a, b in zip([0] + xs, xs))
    return glyph + b"".join(struct.pack(">h", b - a) for a, b in zip([0] + ys, ys))


def serpentine(edges=500, pieces=64, step=16):
    """Vertical edges one em tall, `step` units apart, up and down in turn, each cut in
    `pieces` lines, closed along their foot: every row of the glyph crossed by every edge,
    the smooth rasteriser's worst. 500 edges of 64 pieces are 32,503 points about 4 em wide."""
    foot = 16
    points = []
    for edge in range(edges):
        for k in range(pieces + 1):
            rise = (UNITS_PER_EM - foot) * k // pieces
            points.append((8 + edge * step, foot + (UNITS_PER_EM - foot - rise if edge % 2 else rise)))
    right = 8 + (edges - 1) * step + 4
    return points + [(right, foot), (right, 0), (4, 0)]


def font_of_serpentine(edges=500, pieces=64):
    """One simple glyph, a serpentine, for every character; 'maxp' declares 4 points."""
    points = serpentine(edges, pieces)
    return truetype_font([contour_glyph(points)], 1, box=(0, 0, max(x for x, _ in points), UNITS_PER_EM))


def with_empty_tables(font, count):
    """The font with `count` empty tables listed before its own (in all at most 65535):
    FreeType's opening of a face costs about the square of the entries."""
    tables = tables_of(font)
    for i in range(count):
        tables[struct.pack(">I", i)] = b""  # a tag of a zero byte first sorts before any real one
    return font_of(tables)


def font_of_nested_composites(depth, copies=2):
    """Composites `depth` levels deep, each naming the one below `copies` times, above an
    empty glyph: FreeType loads copies ** depth components for one glyph, at every load."""
    glyphs = [b""]  # glyph 1: empty, so the loaded outline stays within FreeType's limits
    for level in range(depth):
        glyphs.append(composite_glyph([level + 1] * copies))
    return truetype_font(glyphs, len(glyphs), (0, 0, copies, depth))


def font_of_wide_composite(components):
    """One composite of `components` copies of a square, every character mapped to it."""
    return truetype_font([square_glyph(), composite_glyph([1] * components)], 2,
                         (4 * components, components, components, 1))


def font_of_bitmap_compounds(depth, ppems=range(11, 17), copies=2):
    """Outlines of a square, and for each pixel size in `ppems` an embedded bitmap strike in
    which glyph k + 1 is a compound of `copies` copies of glyph k, `depth` levels above a
    plain 8 by 8 bitmap (glyph 1): unless asked not to, FreeType draws the strike's bitmap,
    copies ** depth blits a glyph."""
    side = 8
    glyph_count = depth + 2
    # Big glyph metrics: height, width, bearing x and y, advance; vertical likewise.
    metrics = struct.pack(">BBbbBbbB", side, side, 0, side, side, 0, 0, side)
    leaf = metrics + b"\xFF" * side  # format 6: byte-aligned rows
    compounds = [metrics + struct.pack(">H", copies) + struct.pack(">Hbb", level + 1, 0, 0) * copies
                 for level in range(depth)]  # format 9: components
    ebdt = struct.pack(">I", 0x20000)
    eblc_sizes = b""
    subtables = []
    for _ in ppems:
        data_start = len(ebdt)
        ebdt += leaf
        compound_start = len(ebdt)
        offsets = [0]
        for compound in compounds:
            ebdt += compound
            offsets.append(len(ebdt) - compound_start)
        # Index format 1 (offsets to each glyph): the leaf, then the compounds.
        subtables.append([(1, 1, 6, data_start, [0, len(leaf)]),
                          (2, glyph_count - 1, 9, compound_start, offsets)])
    # The EBLC: header, one size record per strike, then each strike's array and subtables.
    eblc = struct.pack(">II", 0x20000, len(ppems))
    array_start = 8 + 48 * len(ppems)
    arrays = b""
    for ppem, strike in zip(ppems, subtables):
        array_offset = array_start + len(arrays)
        entries = b""
        bodies = b""
        for first, last, image_format, image_offset, offsets in strike:
            entries += struct.pack(">HHI", first, last, 8 * len(strike) + len(bodies))
            bodies += struct.pack(">HHI", 1, image_format, image_offset) + struct.pack(">%dI" % len(offsets),
                                                                                         *offsets)
        block = entries + bodies
        arrays += block
        lines = struct.pack(">bbBbbbbbbbbb", side, 0, side, 1, 0, 0, 0, side, side, 0, 0, 0)
        eblc_sizes += struct.pack(">IIII", array_offset, len(block), len(strike), 0) + lines + lines
        eblc_sizes += struct.pack(">HHBBBb", 1, glyph_count - 1, ppem, ppem, 1, 1)
    eblc += eblc_sizes + arrays
    glyphs = [square_glyph() for _ in range(glyph_count - 1)]
    return truetype_font(glyphs, glyph_count - 1, extra={b"EBLC": eblc, b"EBDT": ebdt})


# --- CFF outlines ---------------------------------------------------------------------------
def cff_index(items):
    offsets = [1]
    for item in items:
        offsets.append(offsets[-1] + len(item))
    if not items:
        return b"\0\0"
    return struct.pack(">HB", len(items), 4) + struct.pack(">%dI" % len(offsets), *offsets) + b"".join(items)


def cff_int(value):
    """A charstring number (-107 to 107 in one byte)."""
    if not -107 <= value <= 107:
        raise ValueError("only one-byte numbers are used")
    return bytes([value + 139])


CALLSUBR, RETURN, ENDCHAR, RMOVETO, RLINETO = 10, 11, 14, 21, 5


def subroutine_calls(operations, fan_out, levels):
    """The local subroutines, each calling the one below `fan_out` times, and the calls of
    them a charstring makes to run about `operations` operations (each number and operator
    one), with the operations they run."""
    bias = 107  # of fewer than 1240 subroutines
    subrs = [bytes([RETURN])]
    executed = [1]
    for level in range(1, levels):
        subrs.append((cff_int(level - 1 - bias) + bytes([CALLSUBR])) * fan_out + bytes([RETURN]))
        executed.append(fan_out * (2 + executed[level - 1]) + 1)
    calls, done = b"", 0
    for level in reversed(range(levels)):
        while operations - done >= 2 + executed[level]:
            calls += cff_int(level - bias) + bytes([CALLSUBR])
            done += 2 + executed[level]
    return subrs, calls, done


def otf_of_long_charstrings(operations, fan_out=16, levels=6):
    """An OpenType font of CFF outlines whose one glyph, mapped to every character, runs
    about `operations` charstring operations (FreeType stops a glyph at 20 million) through
    local subroutines `levels` deep, each calling the one below `fan_out` times, then draws a
    square."""
    square = cff_int(0) + cff_int(0) + bytes([RMOVETO])
    for dx, dy in ((100, 0), (0, 100), (-100, 0)):
        square += cff_int(dx) + cff_int(dy) + bytes([RLINETO])
    subrs, calls, _ = subroutine_calls(operations - 13, fan_out, levels)
    charstring = calls + square + bytes([ENDCHAR])

    def dict_int(value):
        return b"\x1D" + struct.pack(">i", value)  # five bytes whatever the value

    def top_dict(charset_offset, charstrings_offset, private_size, private_offset):
        return (dict_int(charset_offset) + b"\x0F" + dict_int(charstrings_offset) + b"\x11"
                + dict_int(private_size) + dict_int(private_offset) + b"\x12")

    header = b"\x01\x00\x04\x04"
    name_index = cff_index([b"Hostile"])
    strings = cff_index([])
    global_subrs = cff_index([])
    charset = b"\x00" + struct.pack(">H", 1)  # format 0: the glyph named "space"
    charset_offset = (len(header) + len(name_index) + len(cff_index([top_dict(0, 0, 0, 0)])) + len(strings)
                      + len(global_subrs))
    charstrings_offset = charset_offset + len(charset)
    charstrings = cff_index([bytes([ENDCHAR]), charstring])
    private = dict_int(6) + b"\x13"  # the local subroutines right after these 6 bytes
    top = top_dict(charset_offset, charstrings_offset, len(private), charstrings_offset + len(charstrings))
    cff = (header + name_index + cff_index([top]) + strings + global_subrs + charset + charstrings + private
           + cff_index(subrs))
    tables = metric_tables(2, (0, 0, 100, 100), version=0x5000)
    tables[b"CFF "] = cff
    tables[b"cmap"] = cmap_of({c: 1 for c in CHARACTERS})
    return font_of(tables, version=0x4F54544F)


# --- a compressed PCF -----------------------------------------------------------------------
PCF_PROPERTIES, PCF_ACCELERATORS, PCF_METRICS, PCF_BITMAPS, PCF_BDF_ENCODINGS = 1, 2, 4, 8, 32


def pcf_behind_zeros(zero_bytes, pixels=12):
    """A PCF bitmap font of the printable ASCII characters, each a bar 8 pixels wide, its
    one strike at `pixels` pixels (the size of the page's labels), whose tables sit behind
    `zero_bytes` zeros, gzip-compressed (about a thousandth of the zeros): FreeType inflates
    the zeros to open it, and again from the start whenever it reads backwards, as for
    every glyph it loads after one further on."""
    count = 0x7F - 0x20
    width = 8

    def metric(left, right, advance, ascent, descent):
        return struct.pack("<6h", left, right, advance, ascent, descent, 0)

    glyph = metric(0, width, width, pixels, 0)
    names = b"FAMILY_NAME\0Hostile\0CHARSET_REGISTRY\0ISO10646\0CHARSET_ENCODING\0" b"1\0PIXEL_SIZE\0"
    properties = [(0, 1, 12), (20, 1, 37), (46, 1, 63), (65, 0, pixels)]
    bitmap = pixels  # rows padded to one byte, bits and bytes least significant first
    table = {
        PCF_PROPERTIES: struct.pack("<II", 0, len(properties))
        + b"".join(struct.pack("<iBi", *p) for p in properties) + bytes(-9 * len(properties) % 4)
        + struct.pack("<I", len(names)) + names,
        PCF_ACCELERATORS: struct.pack("<I7Bx3i", 0, 1, 1, 0, 1, 1, 0, 0, pixels, 0, 0) + glyph * 2,
        PCF_METRICS: struct.pack("<II", 0, count) + glyph * count,
        PCF_BITMAPS: struct.pack("<II", 0, count) + struct.pack("<%dI" % count, *(bitmap * i for i in range(count)))
        + struct.pack("<4I", bitmap * count, bitmap * count, 2 * bitmap * count, 4 * bitmap * count)
        + b"\x3C" * (bitmap * count),
        PCF_BDF_ENCODINGS: struct.pack("<I5H", 0, 0x20, 0x7E, 0, 0, 0x20) + struct.pack("<%dH" % count, *range(count)),
    }
    kinds = sorted(table)
    toc_size = 8 + 16 * len(kinds)
    offset = toc_size + zero_bytes
    toc = struct.pack("<4sI", b"\x01fcp", len(kinds))
    body = b""
    for kind in kinds:  # FreeType reads them in this order and never seeks back while opening
        data = table[kind] + bytes(-len(table[kind]) % 4)
        toc += struct.pack("<4I", kind, 0, len(data), offset + len(body))
        body += data
    # Deflated in pieces: each megabyte of zeros, flushed whole, compresses to the same bytes.
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    out = deflate.compress(toc) + deflate.flush(zlib.Z_FULL_FLUSH)
    chunk = 1 << 20
    crc = zlib.crc32(toc)
    zeros = bytes(chunk)
    piece = deflate.compress(zeros) + deflate.flush(zlib.Z_FULL_FLUSH)
    pieces, rest = divmod(zero_bytes, chunk)
    out += piece * pieces
    for _ in range(pieces):
        crc = zlib.crc32(zeros, crc)
    out += deflate.compress(bytes(rest) + body) + deflate.flush()
    crc = zlib.crc32(bytes(rest) + body, crc)
    size = toc_size + zero_bytes + len(body)
    return b"\x1F\x8B\x08\x00\0\0\0\0\x02\xFF" + out + struct.pack("<II", crc, size & 0xFFFFFFFF)
