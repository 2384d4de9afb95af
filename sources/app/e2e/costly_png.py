"""PNG pictures built chunk by chunk: shared by the hostile skins (hostile_skins.py) and the
whole-skin fuzz seeds (fuzz/seeds/make_hostile_skins.py)."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
IHDR_END = len(SIGNATURE) + 25


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(width, height, extra_chunks=b""):
    """A whole black grey picture, each row unfiltered."""
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    rows = zlib.compress(bytes((width + 1) * height), 9)
    return (SIGNATURE + png_chunk(b"IHDR", header) + extra_chunks + png_chunk(b"IDAT", rows)
            + png_chunk(b"IEND", b""))


def bad_crc_chunks(count):
    """Empty private ancillary chunks, each with a wrong CRC: 12 bytes a chunk."""
    return (struct.pack(">I", 0) + b"hoSt" + struct.pack(">I", zlib.crc32(b"hoSt") ^ 1)) * count


def with_chunks_after_header(picture, chunks):
    """A PNG with chunks put right after its IHDR."""
    if picture[:len(SIGNATURE)] != SIGNATURE or picture[12:16] != b"IHDR":
        raise ValueError("not a PNG that starts with its IHDR")
    return picture[:IHDR_END] + chunks + picture[IHDR_END:]


# --- image data that inflates to nothing at first ---------------------------------------------
# The order in which a dynamic block lists its code-length code's lengths.
CODE_LENGTH_ORDER = (16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15)


def _canonical(lengths):
    """Deflate's codes of the given lengths, as strings of bits, first bit first."""
    codes, code = {}, 0
    for length in range(1, 16):
        for symbol, n in enumerate(lengths):
            if n == length:
                codes[symbol] = format(code, "0%db" % length)
                code += 1
        code <<= 1
    return codes


def _number(value, count):
    """A field of deflate's header: least significant bit first."""
    return format(value, "0%db" % count)[::-1] if count else ""


def _empty_dynamic_block():
    """An empty block of full code tables: 286 literal/length codes of 8 and 9 bits and 30
    distance codes of 4 and 5, their lengths coded as 16 (repeat 3 to 6 times), 8, 9, 4 and 5.
    Inflate builds both tables for no output at all: 238 bits."""
    lengths = [0] * 19
    lengths[16], lengths[8], lengths[9], lengths[4], lengths[5] = 1, 2, 3, 4, 4
    codes = _canonical(lengths)
    bits = "0" + _number(2, 2) + _number(286 - 257, 5) + _number(30 - 1, 5) + _number(12 - 4, 4)
    bits += "".join(_number(lengths[s], 3) for s in CODE_LENGTH_ORDER[:12])
    for length, count in ((8, 226), (9, 60), (4, 2), (5, 28)):
        bits += codes[length]
        rest = count - 1
        while rest > 0:
            if rest < 3:
                bits += codes[length]
                rest -= 1
                continue
            repeat = min(rest, 6)
            if rest - repeat in (1, 2):
                repeat = rest - 3
            bits += codes[16] + _number(repeat - 3, 2)
            rest -= repeat
    return bits + _canonical([8] * 226 + [9] * 60)[256]


def _packed(bits):
    """Bits in stream order as bytes, each byte's first bit its least significant."""
    return bytes(int(bits[i:i + 8][::-1], 2) for i in range(0, len(bits), 8))


def zlib_after_empty_blocks(raw, count):
    """zlib's stream of `raw` that opens with `count` empty dynamic blocks; eight blocks end on
    a byte, and an empty stored block ends the rest on one."""
    block = _empty_dynamic_block()
    out = b"\x78\x01" + _packed(block * 8) * (count // 8)
    tail = block * (count % 8) + "000"
    tail += "0" * (-len(tail) % 8)
    out += _packed(tail) + b"\x00\x00\xFF\xFF"
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return out + packer.compress(raw) + packer.flush() + struct.pack(">I", zlib.adler32(raw))


def chunks_of(picture):
    """A PNG's chunks in order, each (kind, data)."""
    at, found = len(SIGNATURE), []
    while at + 12 <= len(picture):
        length = struct.unpack_from(">I", picture, at)[0]
        found.append((picture[at + 4:at + 8], picture[at + 8:at + 8 + length]))
        at += 12 + length
    return found


def with_empty_deflate_blocks(picture, count):
    """The PNG with its image data in one chunk that opens with `count` empty dynamic blocks,
    then its own rows."""
    chunks = chunks_of(picture)
    raw = zlib.decompress(b"".join(data for kind, data in chunks if kind == b"IDAT"))
    out, placed = SIGNATURE, False
    for kind, data in chunks:
        if kind != b"IDAT":
            out += png_chunk(kind, data)
        elif not placed:
            out += png_chunk(b"IDAT", zlib_after_empty_blocks(raw, count))
            placed = True
    return out
