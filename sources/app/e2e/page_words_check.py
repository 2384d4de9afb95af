#!/usr/bin/python3
"""Holds page_words.py to pages as the screen showed them and to pages nearly with words:
screenshots with words must hold them and screenshots without them lack them in every
region; then each region of one screenshot with words, blanked to its common colour and
given a shape that is near to text but is none (a bar, three dots, three rules, ...),
must be read as lacking its words, and only there.

  page_words_check.py --holds PNG ... --lacks PNG ... --drawn-on PNG

Exit code 0 when every page is read as stated."""

import argparse
import sys

from PIL import Image, ImageChops, ImageDraw

from page_words import SHIFTS, TEXT_REGIONS, common_colour, lacking_words

# The colour of the page's own letters, near enough.
LETTER_COLOUR = (40, 48, 56)


def bars(sizes, spacing=4, colour=lambda background: LETTER_COLOUR):
    """Filled bars of the given (width, height) side by side on the region's middle line."""
    def draw(pen, box, background):
        left, top, right, bottom = box
        x, middle = left + 20, (top + bottom) // 2
        for width, height in sizes:
            pen.rectangle((x, middle - height // 2, x + width - 1, middle - height // 2 + height - 1),
                          fill=colour(background))
            x += width + spacing
    return draw


def posts(count, spacing=6):
    """Lines two columns wide down the region at every shift it is read at, short of its
    last two rows: more than half of each column they hold, and less than all of it."""
    def draw(pen, box, background):
        left, top, right, bottom = box
        for k in range(count):
            x = left + 20 + k * spacing
            pen.rectangle((x, max(0, top + min(SHIFTS)), x + 1, bottom - 3), fill=LETTER_COLOUR)
    return draw


def dashes(length=6, gap=3, height=3):
    """A dashed rule from the region's left to its right: more than half of each row it holds."""
    def draw(pen, box, background):
        left, top, right, bottom = box
        middle = (top + bottom) // 2
        for x in range(left, right, length + gap):
            pen.rectangle((x, middle, min(x + length, right) - 1, middle + height - 1), fill=LETTER_COLOUR)
    return draw


def faint(background):
    """A colour 119 from the background, summed over the channels: one short of ink."""
    return tuple(c - d for c, d in zip(background, (40, 40, 39)))


# Each case is near to text by all but one measure of the checker.
NEAR_WORDS = [
    ("the region blanked", None),
    # Strokes: of ink enough and tall enough, but too few.
    ("one bar", bars([(8, 10)])),
    ("two bars", bars([(8, 10)] * 2)),
    # Ink: three strokes tall enough, 12 + 12 + 15 pixels, one short of enough.
    ("three dots of 39 pixels", bars([(3, 4), (3, 4), (3, 5)])),
    # Stroke rows: three strokes of 72 pixels, but each only two rows high.
    ("three rules two rows high", bars([(12, 2)] * 3)),
    # A frame's edges: a column down the region, a row across it.
    ("three posts down the region", posts(3)),
    ("a dashed rule across the region", dashes()),
    # The ink's colour: three bars a shade too near the background.
    ("three bars one short of ink", bars([(8, 10)] * 3, colour=faint)),
]


def near_words_pages(page):
    """(name, page, the regions it lacks words in) for each case in each region of the page."""
    for region, box in TEXT_REGIONS.items():
        for case, draw in NEAR_WORDS:
            near = page.convert("RGB")
            background = common_colour(near.crop(box))
            pen = ImageDraw.Draw(near)
            pen.rectangle((box[0], box[1], box[2] - 1, box[3] - 1), fill=background)
            blanked = near.copy()
            if draw:
                draw(pen, box, background)
                if not ImageChops.difference(near.crop(box), blanked.crop(box)).getbbox():
                    raise ValueError("%s draws nothing in the %s" % (case, region))
            yield "%s in the %s" % (case, region), near, [region]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--holds", nargs="+", required=True)
    parser.add_argument("--lacks", nargs="+", required=True)
    parser.add_argument("--drawn-on", required=True)
    args = parser.parse_args()
    rows = [(path, Image.open(path), []) for path in args.holds]
    rows += [(path, Image.open(path), list(TEXT_REGIONS)) for path in args.lacks]
    rows += list(near_words_pages(Image.open(args.drawn_on)))
    wrong = 0
    for name, page, expected in rows:
        lacking = lacking_words(page)
        ok = lacking == expected
        wrong += not ok
        print("%s: %s, no text in: %s" % (name, "as stated" if ok else "NOT as stated",
                                          ", ".join(lacking) or "none")
              + ("" if ok else " (stated: %s)" % (", ".join(expected) or "none")))
    print("%d pages, %d not as stated" % (len(rows), wrong))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
