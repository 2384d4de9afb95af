#!/usr/bin/python3
"""Whether the updater's page, as the screen shows it, holds its words: the header, the
message and the button's label of the up-to-date page (627 by 335) must each hold text,
read from the pixels as a user would see them, whatever the skin's pictures and fonts.

  page_words.py --holds PNG ...      each picture's page holds its words
  page_words.py --lacks PNG ...      each picture's page lacks some

Exit code 0 when every picture is as stated."""

import argparse
import sys

from PIL import Image

# Client coordinates of the texts the up-to-date page shows: the header's line, the message
# beside its icon, the label of its one button (QUIT) without the button's arrow; each may
# lie a few shifts higher. Each is
# taller than its line, so that a frame's edge across it is not taken for a letter.
TEXT_REGIONS = {
    "header": (40, 10, 560, 44),
    "message": (70, 190, 592, 252),
    "button label": (498, 282, 580, 312),
}
# A skin whose header picture is refused moves the rest of the page up by its height.
SHIFTS = range(0, -25, -4)
# A pixel is ink where its colour differs from the region's most common one by this much,
# summed over the three channels: a picture's soft shading is not, anti-aliased letters are.
INK_DIFFERENCE = 120
# Text is strokes side by side: runs of columns that hold ink, parted by columns that hold
# none. "QUIT" alone makes four.
MIN_STROKES = 3
# and at least this many of the region's pixels are the strokes' ink.
MIN_INK_PIXELS = 40
# A stroke holds ink in at least this many rows: a rule or a dot one or two rows high is no
# letter, while the message's small letters hold five.
MIN_STROKE_ROWS = 3


def common_colour(region):
    """The colour most of the region's pixels have: its background."""
    pixels = region.load()
    counts = {}
    for y in range(region.height):
        for x in range(region.width):
            counts[pixels[x, y]] = counts.get(pixels[x, y], 0) + 1
    return max(counts, key=counts.get)


def text_strokes(image, box):
    """The strokes of text in a region of the picture, and their ink: runs of columns
    holding ink in enough rows, the edges of frames left out (a row of ink across half the
    region, a column of ink down half of it)."""
    region = image.convert("RGB").crop(box)
    width, height = region.size
    pixels = region.load()
    background = common_colour(region)
    ink = [[sum(abs(a - b) for a, b in zip(pixels[x, y], background)) >= INK_DIFFERENCE for x in range(width)]
           for y in range(height)]
    rows = [y for y in range(height) if sum(ink[y]) * 2 < width]
    strokes, inked, run_ink, run_rows = 0, 0, 0, set()
    for x in range(width + 1):
        column = [y for y in rows if ink[y][x]] if x < width else []
        if column and len(column) * 2 < height:
            run_ink += len(column)
            run_rows.update(column)
        elif run_ink:
            if len(run_rows) >= MIN_STROKE_ROWS:
                strokes, inked = strokes + 1, inked + run_ink
            run_ink, run_rows = 0, set()
    return strokes, inked


def holds_text(image, box):
    strokes, inked = text_strokes(image, box)
    return strokes >= MIN_STROKES and inked >= MIN_INK_PIXELS


def lacking_words(image):
    """The names of the regions that hold no text, at any of the page's shifts."""
    return [name for name, (left, top, right, bottom) in TEXT_REGIONS.items()
            if not any(holds_text(image, (left, top + dy, right, bottom + dy)) for dy in SHIFTS)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--holds", nargs="*", default=[])
    parser.add_argument("--lacks", nargs="*", default=[])
    args = parser.parse_args()
    wrong = 0
    for path, holds in [(p, True) for p in args.holds] + [(p, False) for p in args.lacks]:
        lacking = lacking_words(Image.open(path))
        ok = (not lacking) == holds
        wrong += not ok
        print("%s: %s, no text in: %s" % (path, "as stated" if ok else "NOT as stated",
                                          ", ".join(lacking) or "none"))
    return 1 if wrong or not (args.holds or args.lacks) else 0


if __name__ == "__main__":
    sys.exit(main())
