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
