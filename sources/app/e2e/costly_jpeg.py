"""A progressive JPEG whose scans cost the decoder far more than their bytes: shared by the
hostile skins (hostile_skins.py) and the whole-skin fuzz seeds (fuzz/seeds/make_hostile_skins.py)."""

import struct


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
