"""A progressive JPEG whose scans cost the decoder far more than their bytes: shared by the
hostile skins (hostile_skins.py) and the whole-skin fuzz seeds (fuzz/seeds/make_hostile_skins.py).
The arithmetic-coded ones are made with Debian's cjpeg and jpegtran (libjpeg-turbo-progs)."""

import struct
import subprocess
import tempfile


def marker(code, payload):
    return bytes((0xFF, code)) + struct.pack(">H", len(payload) + 2) + payload


def refinement_jpeg(width, height, scans):
    """One grey component and nothing but AC refinement scans, each a few runs of end-of-bands
    over every block: about ten bytes a scan, and for the decoder a walk over the 63
    coefficients of every block (libjpeg only warns of the progression)."""
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    if blocks < 16384:
        raise ValueError("at least 16384 blocks: the table codes no shorter run")
    out = b"\xFF\xD8" + marker(0xDB, b"\x00" + bytes([1] * 64))
    out += marker(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    # One code of one bit in the AC table: EOB14, a run of 16384 blocks and 14 more bits.
    out += marker(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\xE0")
    bits = ""
    while blocks > 0:
        # Runs of 16384 to 32767 blocks, none left shorter.
        run = blocks if blocks <= 32767 else min(32767, blocks - 16384)
        bits += "0" + format(run - 16384, "014b")
        blocks -= run
    bits += "1" * (-len(bits) % 8)
    data = int(bits, 2).to_bytes(len(bits) // 8, "big").replace(b"\xFF", b"\xFF\x00")
    return out + (marker(0xDA, b"\x01\x01\x00\x01\x3F\x10") + data) * scans + b"\xFF\xD9"


def cmyk_jpeg(width, height, profile=b""):
    """A baseline CMYK picture of zeros (one code of one bit in each table: DC category 0,
    AC end of block), its ICC profile in as many APP2 markers as it needs."""
    out = b"\xFF\xD8"
    piece = 65519  # the most an APP2 marker holds beside its 14-byte label
    pieces = [profile[i:i + piece] for i in range(0, len(profile), piece)]
    if len(pieces) > 255:
        raise ValueError("a profile of at most 255 markers")
    for number, data in enumerate(pieces, 1):
        out += marker(0xE2, b"ICC_PROFILE\0" + bytes([number, len(pieces)]) + data)
    out += marker(0xDB, b"\x00" + bytes([1] * 64))
    out += marker(0xC0, struct.pack(">BHHB", 8, height, width, 4) + b"".join(bytes([c, 0x11, 0]) for c in range(1, 5)))
    out += marker(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    out += marker(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\x00")
    out += marker(0xDA, b"\x04" + b"".join(bytes([c, 0]) for c in range(1, 5)) + b"\x00\x3F\x00")
    blocks = 4 * ((width + 7) // 8) * ((height + 7) // 8)
    return out + bytes((2 * blocks + 7) // 8) + b"\xFF\xD9"


def icc_profile(colour_space, pcs, tags, version=0x04300000):
    """An input profile of these tags (signature to data), each after the tag table."""
    table = struct.pack(">I", len(tags))
    body = b""
    offset = 128 + 4 + 12 * len(tags)
    for signature, data in tags.items():
        table += signature + struct.pack(">II", offset + len(body), len(data))
        body += data + bytes(-len(data) % 4)
    size = offset + len(body)
    header = struct.pack(">I4sI4s4s4s12s4s", size, b"", version, b"scnr", colour_space, pcs, bytes(12), b"acsp")
    header += bytes(28) + struct.pack(">3i", 0xF6D6, 0x10000, 0xD32D)  # D50 in s15.16
    return header + bytes(128 - len(header)) + table + body


def float_matrix(rows, offsets):
    """A multi-process matrix element: rows of input weights for each output, then offsets."""
    values = [v for row in rows for v in row] + list(offsets)
    return (b"matf" + bytes(4) + struct.pack(">HH", len(rows[0]), len(rows))
            + struct.pack(">%df" % len(values), *values))


def profile_of_a_long_pipeline(stages):
    """A CMYK profile whose D2B0 is a multi-process pipeline of `stages` matrices: CMYK to
    XYZ, then identities. Their positions share one element's bytes, 8 bytes a stage."""
    first = float_matrix([[-0.2] * 4] * 3, [0.9642, 1.0, 0.8249])
    identity = float_matrix([[1.0 if i == j else 0.0 for j in range(3)] for i in range(3)], [0.0] * 3)
    start = 16 + 8 * stages
    positions = struct.pack(">II", start, len(first))
    positions += struct.pack(">II", start + len(first), len(identity)) * (stages - 1)
    pipeline = b"mpet" + bytes(4) + struct.pack(">HHI", 4, 3, stages) + positions + first + identity
    return icc_profile(b"CMYK", b"XYZ ", {b"D2B0": pipeline})


def profile_of_a_large_table(grid):
    """A plain CMYK profile: an A2B0 16-bit table of grid ** 4 points, every one mid grey."""
    lut = b"mft2" + bytes(4) + struct.pack(">BBBB", 4, 3, grid, 0)
    lut += struct.pack(">9i", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000) + struct.pack(">HH", 2, 2)
    lut += struct.pack(">2H", 0, 0xFFFF) * 4 + struct.pack(">3H", 0x8000, 0x8000, 0x8000) * grid ** 4
    lut += struct.pack(">2H", 0, 0xFFFF) * 3
    return icc_profile(b"CMYK", b"Lab ", {b"A2B0": lut}, version=0x02100000)


# --- arithmetic coding, made with Debian's cjpeg and jpegtran ------------------------------------
def _with_scan_script(command, scans, data):
    """The output of cjpeg or jpegtran, arithmetic-coded in the given scans of the one grey
    component, each (first coefficient, last, bit position before, bit position)."""
    with tempfile.NamedTemporaryFile("w", suffix=".scans") as script:
        script.write("".join("0: %d %d %d %d;\n" % scan for scan in scans))
        script.flush()
        return subprocess.run(command + ["-arithmetic", "-scans", script.name], input=data, capture_output=True,
                              check=True).stdout


def with_last_scan_repeated(jpeg, times):
    """The JPEG with its last scan there `times` times in all: libjpeg decodes a repeated
    scan again (it warns at most). No marker code lies inside a scan's coded data."""
    start, end = jpeg.rfind(b"\xFF\xDA"), jpeg.rfind(b"\xFF\xD9")
    return jpeg[:end] + jpeg[start:end] * (times - 1) + jpeg[end:]


def arithmetic_refinement_jpeg(side, refinements):
    """A grey checkerboard of 1 px squares, `side` px a side, arithmetic-coded progressive: a DC
    scan, an AC scan of all but the last bit, and its refinement scan there `refinements`
    times. A refinement is a few bytes for the whole picture, and for the decoder a walk over
    the 63 coefficients of every block."""
    row = bytes(255 * (x % 2) for x in range(side))
    other = bytes(255 - v for v in row)
    picture = b"P5\n%d %d\n255\n" % (side, side) + b"".join(other if y % 2 else row for y in range(side))
    jpeg = _with_scan_script(["cjpeg", "-grayscale", "-quality", "97"], [(0, 0, 0, 0), (1, 63, 0, 1), (1, 63, 1, 0)],
                             picture)
    return with_last_scan_repeated(jpeg, refinements)


def arithmetic_ac_jpeg(side, scans):
    """A grey picture, `side` px a side, whose every AC coefficient is 16384 (in a Huffman-coded
    file first, a code of 1 bit and the 15 bits of the value each), arithmetic-coded
    progressive: a DC scan and the AC scan there `scans` times. Each coefficient is 28 of the
    arithmetic decoder's decisions, in a few bits."""
    blocks = ((side + 7) // 8) ** 2
    huffman = b"\xFF\xD8" + marker(0xDB, b"\x00" + bytes([1] * 64))
    huffman += marker(0xC0, struct.pack(">BHHB", 8, side, side, 1) + b"\x01\x11\x00")
    # One code of one bit in each table: DC category 0; AC run 0, size 15.
    huffman += marker(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    huffman += marker(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\x0F")
    huffman += marker(0xDA, b"\x01\x01\x00\x00\x3F\x00")
    bits = ("0" + ("0" + format(16384, "015b")) * 63) * blocks
    bits += "1" * (-len(bits) % 8)
    huffman += int(bits, 2).to_bytes(len(bits) // 8, "big").replace(b"\xFF", b"\xFF\x00") + b"\xFF\xD9"
    return with_last_scan_repeated(_with_scan_script(["jpegtran"], [(0, 0, 0, 0), (1, 63, 0, 0)], huffman), scans)
