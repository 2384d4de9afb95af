#!/usr/bin/python3
"""Draws the updater's pictures, window icon and overview sheet.

Every colour comes from the "@define" constants of the style sheet, so the
pictures and the sheet share one palette. Shapes are drawn at four times the
final size and box-filtered down, which gives anti-aliased edges without any
drawing library beyond Pillow. The output is byte-for-byte the same on every
run: no randomness, no timestamps in the PNGs.

    /usr/bin/python3 draw_look.py          (from any directory)
"""

import colorsys
import io
import math
import os
import re
import struct
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
SHEET = os.path.join(HERE, "stylesheets", "FirmwareUpdaterStyles.txt")
PICTURES = os.path.join(HERE, "pictures")
ICON = os.path.join(HERE, "icon", "OMQ7Updater.ico")
OVERVIEW = os.path.join(HERE, "overview.png")
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

SS = 4  # supersampling factor


# --------------------------------------------------------------- palette

def read_sheet_colours(path):
    """The sheet's rgb()/rgba() constants, as (r, g, b, a) by name."""
    colours = {}
    pattern = re.compile(
        r"@define\s+\$(\w+)\s+(rgba?)\s*\(\s*([\d\s,]+)\)\s*;", re.IGNORECASE)
    with open(path, encoding="utf-8") as f:
        for name, kind, args in pattern.findall(f.read()):
            parts = [int(p) for p in args.replace(" ", "").split(",")]
            if kind.lower() == "rgb":
                parts.append(255)
            colours[name] = tuple(parts)
    return colours


def rgb(c):
    return tuple(c[:3])


def mix(a, b, t):
    """a blended toward b by t (0..1), alpha included when both have it."""
    n = min(len(a), len(b))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(n))


def with_alpha(c, a):
    return (c[0], c[1], c[2], int(round(a)))


def rotate_hue(c, hue_degrees, saturation_gain=1.0, lightness=None):
    """c with another hue, keeping its lightness and (scaled) saturation, so
    the status accents sit in the same family as the sheet's slate blue."""
    h, l, s = colorsys.rgb_to_hls(*(v / 255.0 for v in c[:3]))
    r, g, b = colorsys.hls_to_rgb(hue_degrees / 360.0,
                                  l if lightness is None else lightness,
                                  min(1.0, s * saturation_gain))
    return (int(round(r * 255)), int(round(g * 255)), int(round(b * 255)))


class Palette:
    def __init__(self, sheet_colours):
        k = sheet_colours
        self.white = rgb(k["colorWhite"])
        self.black = rgb(k["colorBlack"])
        self.page = rgb(k["colorBackground"])        # 242 grey
        self.ink = rgb(k["colorButtonFont"])         # deep navy
        self.slate = rgb(k["colorButtonFontOver"])   # slate blue, the accent
        self.mist = rgb(k["colorButtonFontDisabled"])
        self.navi = rgb(k["colorNavi"])
        self.navi_alpha = k["colorNavi"][3]
        self.navi_over = rgb(k["colorNaviOver"])
        self.headline = rgb(k["colorHeadline"])
        # Status accents: the slate's lightness and a little more of its
        # saturation, turned to green and to brick red.
        self.ok = rotate_hue(self.slate, 150, 1.75, 0.40)
        self.error = rotate_hue(self.slate, 4, 1.9, 0.45)
        self.info = self.slate
        # Neutral steps between white and the mist grey-blue.
        self.line = mix(self.mist, self.white, 0.25)
        self.hairline = mix(self.mist, self.white, 0.5)
        self.paper = mix(self.page, self.white, 0.6)

    def tint(self, c, t):
        return mix(self.white, c, t)


# --------------------------------------------------------------- drawing

class Canvas:
    """A picture drawn at SS times its size; coordinates are final pixels."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))

    @property
    def size(self):
        return self.img.size

    def mask(self):
        return Image.new("L", self.size, 0)

    # Masks -------------------------------------------------------------
    def rrect(self, x0, y0, x1, y1, r):
        m = self.mask()
        ImageDraw.Draw(m).rounded_rectangle(
            [x0 * SS, y0 * SS, x1 * SS - 1, y1 * SS - 1], radius=r * SS, fill=255)
        return m

    def rect(self, x0, y0, x1, y1):
        m = self.mask()
        ImageDraw.Draw(m).rectangle([x0 * SS, y0 * SS, x1 * SS - 1, y1 * SS - 1], fill=255)
        return m

    def ellipse(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        m = self.mask()
        ImageDraw.Draw(m).ellipse(
            [(cx - rx) * SS, (cy - ry) * SS, (cx + rx) * SS - 1, (cy + ry) * SS - 1], fill=255)
        return m

    def ring(self, cx, cy, r_out, r_in):
        return ImageChops.subtract(self.ellipse(cx, cy, r_out), self.ellipse(cx, cy, r_in))

    def stroke(self, points, width):
        """A polyline with round caps and joins."""
        m = self.mask()
        d = ImageDraw.Draw(m)
        pts = [(x * SS, y * SS) for x, y in points]
        d.line(pts, fill=255, width=int(round(width * SS)), joint="curve")
        r = width * SS / 2.0
        for x, y in (pts[0], pts[-1]):
            d.ellipse([x - r, y - r, x + r, y + r], fill=255)
        return m

    def outline(self, x0, y0, x1, y1, r, width=1.0):
        """The band of a rounded rectangle's border, width pixels inward."""
        inner = self.rrect(x0 + width, y0 + width, x1 - width, y1 - width, max(0.0, r - width))
        return ImageChops.subtract(self.rrect(x0, y0, x1, y1, r), inner)

    # Paints ------------------------------------------------------------
    def vgrad(self, top, bottom, y0=0.0, y1=None):
        """Vertical gradient between two colours, from y0 to y1 (pixels)."""
        y1 = self.h if y1 is None else y1
        ramp = Image.linear_gradient("L").resize((1, 256))
        h = max(1, int(round((y1 - y0) * SS)))
        ramp = ramp.resize((1, h), Image.BILINEAR)
        full = Image.new("L", (1, self.size[1]), 0)
        full.paste(ramp, (0, int(round(y0 * SS))))
        if y1 * SS < self.size[1]:
            full.paste(255, (0, int(round(y1 * SS)), 1, self.size[1]))
        full = full.resize(self.size, Image.NEAREST)
        return Image.composite(solid(self.size, bottom), solid(self.size, top), full)

    def hgrad(self, left, right):
        ramp = Image.linear_gradient("L").rotate(90, expand=True).transpose(Image.FLIP_LEFT_RIGHT)
        ramp = ramp.resize(self.size, Image.BILINEAR)
        return Image.composite(solid(self.size, right), solid(self.size, left), ramp)

    def radial(self, inner, outer, cx, cy, r):
        """Radial gradient, inner colour at (cx, cy), outer colour at r."""
        g = Image.radial_gradient("L")  # 256 x 256, 0 at centre, 255 at radius 128
        d = int(round(2 * r * SS))
        g = g.resize((d, d), Image.BILINEAR)
        full = Image.new("L", self.size, 255)
        full.paste(g, (int(round((cx - r) * SS)), int(round((cy - r) * SS))))
        return Image.composite(solid(self.size, outer), solid(self.size, inner), full)

    def fill(self, mask, paint, opacity=1.0):
        """Composites paint (a colour or a full-size RGBA image) through mask."""
        layer = paint if isinstance(paint, Image.Image) else solid(self.size, paint)
        alpha = ImageChops.multiply(layer.getchannel("A"), mask)
        if opacity < 1.0:
            alpha = alpha.point(lambda v: int(round(v * opacity)))
        layer = layer.copy()
        layer.putalpha(alpha)
        self.img.alpha_composite(layer)

    def shadow(self, mask, colour, blur, dx=0.0, dy=0.0, opacity=1.0):
        # Moved, not wrapped around: a shadow never reappears at the far edge.
        m = Image.new("L", mask.size, 0)
        m.paste(mask, (int(round(dx * SS)), int(round(dy * SS))))
        m = m.filter(ImageFilter.GaussianBlur(blur * SS))
        self.fill(m, colour, opacity)

    def finish(self):
        """Box-filters down to the final size with premultiplied alpha."""
        small = self.img.convert("RGBa").resize((self.w, self.h), Image.BOX)
        return small.convert("RGBA")


def solid(size, colour):
    if len(colour) == 3:
        colour = colour + (255,)
    return Image.new("RGBA", size, colour)


def stack(frames):
    w = frames[0].width
    out = Image.new("RGBA", (w, sum(f.height for f in frames)), (0, 0, 0, 0))
    y = 0
    for f in frames:
        assert f.width == w
        out.paste(f, (0, y))
        y += f.height
    return out


def clip(a, b):
    return ImageChops.multiply(a, b)


def monogram(c, x, y, w, h, width):
    """The maker's two-letter mark drawn as strokes inside the box."""
    gap = w * 0.10
    lw = (w - gap) / 2.0
    v = [(x, y), (x + lw / 2.0, y + h), (x + lw, y)]
    mx = x + lw + gap
    m = [(mx, y + h), (mx, y), (mx + lw / 2.0, y + h * 0.62), (mx + lw, y), (mx + lw, y + h)]
    return ImageChops.lighter(c.stroke(v, width), c.stroke(m, width))


def chevron(c, cx, cy, size, width):
    return c.stroke([(cx - size * 0.5, cy - size), (cx + size * 0.5, cy),
                     (cx - size * 0.5, cy + size)], width)


# --------------------------------------------------------------- pictures

def draw_header(p):
    c = Canvas(609, 38)
    body = c.rrect(0, 0, 609, 38, 5)
    c.fill(body, c.vgrad(p.white, mix(p.page, p.mist, 0.12)))
    # A thin band of the headline navy across the top edge.
    band = clip(body, c.rect(0, 0, 609, 3))
    c.fill(band, c.hgrad(p.headline, p.slate))
    c.fill(c.outline(0, 0, 609, 38, 5), p.line)
    c.fill(c.rect(4, 36, 605, 37), p.hairline)
    # Separator before the logo (the About button sits at x 570).
    c.fill(c.rect(559, 11, 560, 30), p.hairline)
    c.fill(c.rect(560, 11, 561, 30), p.white)
    return c.finish()


def draw_logo_vm(p):
    c = Canvas(29, 21)
    badge = c.rrect(0.5, 0.5, 28.5, 20.5, 4)
    c.shadow(badge, p.ink, 0.6, dy=0.5, opacity=0.35)
    c.fill(badge, c.vgrad(p.slate, p.headline))
    c.fill(c.outline(0.5, 0.5, 28.5, 20.5, 4, 0.8), p.ink, 0.6)
    c.fill(clip(badge, c.rect(0, 0, 29, 1.5)), p.white, 0.25)
    c.fill(monogram(c, 6.2, 6.2, 16.6, 8.6, 1.7), p.white)
    return c.finish()


def draw_inner(p):
    c = Canvas(100, 100)
    panel = c.rrect(0, 0, 100, 100, 4)
    c.fill(panel, c.vgrad(p.paper, mix(p.paper, p.page, 0.5)))
    c.fill(c.outline(0, 0, 100, 100, 4), mix(p.mist, p.page, 0.45))
    c.fill(clip(c.outline(1, 1, 99, 99, 3), c.rect(0, 0, 100, 3)), p.white, 0.9)
    return c.finish()


def draw_content(p):
    c = Canvas(100, 100)
    card = c.rrect(0.5, 0.5, 99.5, 98.5, 5)
    c.shadow(card, p.ink, 0.7, dy=0.8, opacity=0.22)
    c.fill(card, c.vgrad(p.white, mix(p.white, p.page, 0.55)))
    c.fill(c.outline(0.5, 0.5, 99.5, 98.5, 5), p.line)
    return c.finish()


def draw_text_display(p):
    looks = [
        (p.white, mix(p.page, p.white, 0.3), p.mist),            # neutral
        (p.tint(p.ok, 0.16), p.tint(p.ok, 0.08), mix(p.ok, p.white, 0.35)),       # success
        (p.tint(p.error, 0.16), p.tint(p.error, 0.08), mix(p.error, p.white, 0.3)),  # fail
        (p.tint(p.info, 0.18), p.tint(p.info, 0.08), mix(p.info, p.white, 0.3)),   # spare
    ]
    frames = []
    for top, bottom, border in looks:
        c = Canvas(100, 18)
        field = c.rrect(0, 0, 100, 18, 2)
        c.fill(field, c.vgrad(bottom, top))
        # Inset: a shade under the top edge.
        c.fill(clip(field, c.rect(0, 1, 100, 2.5)), p.ink, 0.07)
        c.fill(c.outline(0, 0, 100, 18, 2), border)
        frames.append(c.finish())
    return stack(frames)


def draw_device(p):
    c = Canvas(92, 68)
    body_box = (1, 1, 91, 66)
    body = c.rrect(*body_box, 6)
    c.shadow(body, p.ink, 1.0, dy=1.0, opacity=0.45)
    c.fill(body, c.vgrad(mix(p.headline, p.slate, 0.25), p.ink))
    c.fill(c.outline(*body_box, 6, 1.0), p.navi)
    c.fill(clip(c.outline(2, 2, 90, 65, 5, 0.8), c.rect(0, 0, 92, 8)), p.white, 0.28)
    # Mixer section: a slightly darker inlay between the decks.
    mixer = c.rrect(37, 4.5, 55, 63, 2.5)
    c.fill(mixer, c.vgrad(p.ink, mix(p.ink, p.navi, 0.6)))
    c.fill(c.outline(37, 4.5, 55, 63, 2.5, 0.6), p.slate, 0.5)
    # Screen strip at the top of the mixer.
    c.fill(c.rrect(39, 6.5, 53, 10.5, 1), c.hgrad(mix(p.slate, p.white, 0.2), p.slate))
    # Two columns of three knobs, channel faders, crossfader.
    for kx in (42, 50):
        for ky in (15, 20.5, 26):
            knob = c.ellipse(kx, ky, 2.1)
            c.fill(knob, c.radial(p.white, p.mist, kx - 0.6, ky - 0.6, 2.4))
            c.fill(c.stroke([(kx, ky), (kx, ky - 1.6)], 0.6), p.ink)
    for fx, cap_y in ((42, 40), (50, 44)):
        c.fill(c.rrect(fx - 0.6, 32, fx + 0.6, 52, 0.6), p.navi)
        c.fill(c.rrect(fx - 2.4, cap_y - 1.2, fx + 2.4, cap_y + 1.2, 0.6), c.vgrad(p.white, p.mist))
    c.fill(c.rrect(39.5, 57.5, 52.5, 58.7, 0.6), p.navi)
    c.fill(c.rrect(45, 55.8, 48, 60.4, 0.6), c.vgrad(p.white, p.mist))
    for dx, accent in ((20, p.slate), (72, p.slate)):
        cx, cy = dx, 24
        # Jog wheel: brushed rim, dark platter, light centre cap, marker.
        c.shadow(c.ellipse(cx, cy, 15), p.navi, 0.8, dy=0.8, opacity=0.6)
        c.fill(c.ellipse(cx, cy, 15), c.vgrad(p.white, p.mist, cy - 15, cy + 15))
        c.fill(c.ellipse(cx, cy, 13.2), c.radial(mix(p.headline, p.slate, 0.3), p.navi, cx - 3, cy - 4, 16))
        for r in (10.5, 7.5):
            c.fill(c.ring(cx, cy, r + 0.3, r - 0.3), p.slate, 0.35)
        c.fill(c.ellipse(cx, cy, 3.6), c.radial(p.white, p.mist, cx - 1, cy - 1, 4))
        c.fill(c.stroke([(cx, cy - 12.2), (cx, cy - 9.2)], 1.1), p.tint(accent, 0.55))
        # Performance pads under the wheel, lit in the accent tints.
        for i in range(4):
            px = dx - 13.2 + i * 6.8
            lit = [p.tint(p.slate, 0.55), p.tint(p.slate, 0.3),
                   p.tint(p.ok, 0.5), p.tint(p.error, 0.45)][i]
            pad = c.rrect(px, 44, px + 5.6, 50.5, 1.2)
            c.fill(pad, c.vgrad(lit, mix(lit, p.ink, 0.35)))
        # Transport: cue and play.
        for j, colour in enumerate((p.tint(p.slate, 0.5), p.tint(p.ok, 0.55))):
            bx, by = dx - 10 + j * 7, 58.2
            c.fill(c.ellipse(bx, by, 2.7), p.navi)
            c.fill(c.ellipse(bx, by, 2.1), c.vgrad(colour, mix(colour, p.ink, 0.4), by - 2, by + 2))
        # Pitch fader at the outer edge.
        fx = dx - 15.5 if dx < 46 else dx + 15.5
        c.fill(c.rrect(fx - 0.5, 44, fx + 0.5, 62, 0.5), p.navi)
        c.fill(c.rrect(fx - 1.8, 51.5, fx + 1.8, 53.5, 0.5), p.mist)
    return c.finish()


def draw_status_backgrounds(p):
    frames = []
    for accent in (p.error, p.ok, p.info):
        c = Canvas(100, 51)
        panel = c.rrect(0, 0, 100, 51, 5)
        c.fill(panel, c.vgrad(p.tint(accent, 0.07), p.tint(accent, 0.14)))
        c.fill(c.outline(0, 0, 100, 51, 5), mix(accent, p.white, 0.55))
        # Accent edge on the left, inside the 6-pixel border.
        c.fill(clip(panel, c.rect(0, 0, 4, 51)), c.vgrad(mix(accent, p.white, 0.1), accent))
        c.fill(clip(panel, c.rect(4, 1, 100, 2)), p.white, 0.7)
        frames.append(c.finish())
    return stack(frames)


def draw_status_icons(p):
    frames = []
    for kind, accent in (("ok", p.ok), ("error", p.error)):
        c = Canvas(23, 23)
        disc = c.ellipse(11.5, 11.5, 10.5)
        c.shadow(disc, p.ink, 0.7, dy=0.7, opacity=0.3)
        c.fill(disc, c.vgrad(mix(accent, p.white, 0.22), mix(accent, p.ink, 0.18), 1, 22))
        c.fill(c.ring(11.5, 11.5, 10.5, 9.7), mix(accent, p.ink, 0.35), 0.6)
        c.fill(clip(disc, c.ellipse(11.5, 5.5, 8.5, 5)), p.white, 0.16)
        if kind == "ok":
            mark = c.stroke([(6.6, 11.9), (9.9, 15.2), (16.4, 8.1)], 2.3)
        else:
            mark = ImageChops.lighter(c.stroke([(7.7, 7.7), (15.3, 15.3)], 2.3),
                                      c.stroke([(15.3, 7.7), (7.7, 15.3)], 2.3))
        c.fill(mark, p.white)
        frames.append(c.finish())
    return stack(frames)


def draw_busy_wheel(p):
    frames = []
    spokes = 12
    for f in range(spokes):
        c = Canvas(22, 22)
        for k in range(spokes):
            # Spoke f leads; the ones behind it fade toward the mist grey.
            age = (f - k) % spokes
            t = age / float(spokes - 1)
            angle = math.radians(k * 30 - 90)
            x0, y0 = 11 + 4.6 * math.cos(angle), 11 + 4.6 * math.sin(angle)
            x1, y1 = 11 + 9.2 * math.cos(angle), 11 + 9.2 * math.sin(angle)
            colour = mix(p.ink, p.mist, min(1.0, t * 1.25))
            c.fill(c.stroke([(x0, y0), (x1, y1)], 2.2), colour, 1.0 - 0.65 * t)
        frames.append(c.finish())
    return stack(frames)


BUTTON_STATES = ["normal", "selected", "down", "selected-down", "over", "selected-over", "disabled"]

# Slate tint at the top and at the bottom of each button state: pressed
# buttons are darker at the top, as if lit from above into a hollow; the
# default button sits one step deeper in the tint than the others.
BUTTON_TINTS = {
    "normal": (0.0, 0.12), "over": (0.0, 0.06), "down": (0.24, 0.12),
    "selected": (0.14, 0.30), "selected-over": (0.08, 0.22), "selected-down": (0.46, 0.32),
    "disabled": (0.0, 0.0),
}
BUTTON_TINTS_FOCUS = {
    "normal": (0.06, 0.24), "over": (0.0, 0.14), "down": (0.32, 0.18),
    "selected": (0.16, 0.36), "selected-over": (0.10, 0.28), "selected-down": (0.52, 0.38),
    "disabled": (0.0, 0.0),
}


def draw_buttons(p, focus):
    frames = []
    for state in BUTTON_STATES:
        c = Canvas(105, 33)
        selected = state.startswith("selected")
        down = state.endswith("down")
        over = state.endswith("over")
        disabled = state == "disabled"
        box = (0.5, 0.5, 104.5, 31.5)
        shape = c.rrect(*box, 4)
        if not down and not disabled:
            c.shadow(shape, p.ink, 0.6, dy=0.9, opacity=0.28 if over else 0.18)
        top_t, bottom_t = (BUTTON_TINTS_FOCUS if focus else BUTTON_TINTS)[state]
        base_top, base_bottom = p.tint(p.slate, top_t), p.tint(p.slate, bottom_t)
        if disabled:
            base_top = base_bottom = mix(p.page, p.white, 0.35)
        c.fill(shape, c.vgrad(base_top, base_bottom, 0.5, 31.5))
        if down:
            c.fill(clip(shape, c.rect(0, 0, 105, 3)), p.ink, 0.10)
            c.fill(clip(shape, c.rect(0, 0, 105, 1.5)), p.ink, 0.08)
        elif not disabled:
            c.fill(clip(c.outline(1.5, 1.5, 103.5, 30.5, 3), c.rect(0, 0, 105, 4)), p.white, 0.9)
        if disabled:
            border, width = mix(p.mist, p.white, 0.4), 1.0
        elif focus:
            border, width = (mix(p.slate, p.ink, 0.25) if down else p.slate), 1.6
        elif selected or down or over:
            border, width = mix(p.slate, p.white, 0.2 if over else 0.0), 1.0
        else:
            border, width = p.mist, 1.0
        c.fill(c.outline(*box, 4, width), border)
        if selected:
            # A latched button carries a second, inner ring.
            c.fill(c.outline(box[0] + width + 0.5, box[1] + width + 0.5,
                             box[2] - width - 0.5, box[3] - width - 0.5, 3, 1.0), p.slate, 0.45)
        # The forward chevron: it steps right under the mouse and when pressed.
        shift = 2.0 if down else (1.0 if over else 0.0)
        ink = p.ink if focus else p.slate
        if disabled:
            ink = p.mist
        c.fill(chevron(c, 93.5 + shift, 16, 3.6, 1.6), ink, 0.55 if disabled else 0.9)
        frames.append(c.finish())
    return stack(frames)


def draw_overlay_panel(p):
    c = Canvas(450, 274)
    card = c.rrect(1, 1, 449, 272, 8)
    c.shadow(card, p.black, 1.2, dy=1.0, opacity=0.35)
    c.fill(card, c.vgrad(p.white, mix(p.white, p.page, 0.7)))
    c.fill(clip(card, c.rect(0, 0, 450, 5)), c.hgrad(p.headline, p.slate))
    c.fill(c.outline(1, 1, 449, 272, 8), p.line)
    c.fill(c.rect(14, 40, 436, 41), p.hairline)
    # A quiet watermark of the maker's mark in the free lower right corner.
    c.fill(monogram(c, 352, 210, 72, 36, 7), mix(p.white, p.mist, 0.22))
    return c.finish()


# Design and debug tools: the same palette on the dark navy of the sheet.

def draw_bar(p, w, h, rounded_top):
    c = Canvas(w, h)
    r = 3
    shape = c.rrect(0, 0, w, h + r, r) if rounded_top else c.rrect(0, -r, w, h, r)
    c.fill(shape, c.vgrad(mix(p.navi_over, p.navi, 0.45), p.navi))
    # The edge that meets the tool's content: a faint light line on top of a
    # title bar, a slate line on top of a status bar.
    c.fill(clip(shape, c.rect(0, 0, w, 1)), p.white if rounded_top else p.slate, 0.22 if rounded_top else 0.8)
    c.fill(clip(shape, c.rect(0, h - 1, w, h)), p.black, 0.5)
    return c.finish()


def draw_tool_buttons(p):
    frames = []
    for state in ("normal", "over", "down"):
        c = Canvas(80, 20)
        shape = c.rrect(0.5, 0.5, 79.5, 19.5, 3)
        top, bottom = mix(p.navi_over, p.navi, 0.3), mix(p.navi_over, p.navi, 0.75)
        if state == "over":
            top, bottom = mix(p.slate, p.white, 0.15), p.slate
        if state == "down":
            top, bottom = mix(p.slate, p.navi, 0.6), mix(p.slate, p.navi, 0.3)
        c.fill(shape, c.vgrad(top, bottom))
        if state != "down":
            c.fill(clip(shape, c.rect(0, 0, 80, 1.5)), p.white, 0.25)
        c.fill(c.outline(0.5, 0.5, 79.5, 19.5, 3), p.navi)
        frames.append(c.finish())
    return stack(frames)


def draw_small_logo(p):
    c = Canvas(22, 17)
    badge = c.rrect(0.5, 0.5, 21.5, 16.5, 3)
    c.fill(badge, c.vgrad(p.slate, mix(p.slate, p.navi, 0.5)))
    c.fill(c.outline(0.5, 0.5, 21.5, 16.5, 3, 0.8), p.navi, 0.7)
    c.fill(monogram(c, 4.4, 5.0, 13.2, 7.0, 1.5), p.white)
    return c.finish()


def draw_track(p):
    c = Canvas(16, 55)
    track = c.rrect(4.5, 1, 11.5, 54, 3.5)
    c.fill(track, c.vgrad(p.navi, mix(p.navi, p.navi_over, 0.4)))
    c.fill(c.outline(4.5, 1, 11.5, 54, 3.5, 0.8), p.navi_over, 0.5)
    return c.finish()


def draw_arrow(p, up):
    c = Canvas(16, 11)
    key = c.rrect(2, 0.5, 14, 10.5, 3)
    c.fill(key, c.vgrad(mix(p.navi_over, p.navi, 0.55), p.navi))
    c.fill(c.outline(2, 0.5, 14, 10.5, 3, 0.8), p.navi_over, 0.5)
    pts = [(5.2, 6.9), (8, 4.1), (10.8, 6.9)] if up else [(5.2, 4.1), (8, 6.9), (10.8, 4.1)]
    c.fill(c.stroke(pts, 1.5), p.tint(p.mist, 0.8))
    return c.finish()


def draw_slider(p):
    c = Canvas(12, 29)
    thumb = c.rrect(1, 0.5, 11, 28.5, 4)
    c.fill(thumb, c.hgrad(mix(p.slate, p.white, 0.2), p.slate))
    c.fill(c.outline(1, 0.5, 11, 28.5, 4, 0.8), p.navi, 0.6)
    for y in (11.5, 14.5, 17.5):
        c.fill(c.stroke([(4, y), (8, y)], 1.0), p.navi, 0.55)
        c.fill(c.stroke([(4, y + 1), (8, y + 1)], 0.8), p.white, 0.4)
    return c.finish()


def draw_selection(p):
    c = Canvas(15, 15)
    box = c.rrect(0.5, 0.5, 14.5, 14.5, 3)
    c.fill(box, c.vgrad(p.slate, mix(p.slate, p.navi, 0.3)), 0.55)
    c.fill(c.outline(0.5, 0.5, 14.5, 14.5, 3), mix(p.slate, p.white, 0.35))
    return c.finish()


def draw_dotted(p):
    c = Canvas(27, 27)
    c.fill(c.rect(0, 0, 27, 27), p.page)
    for y in range(3):
        for x in range(3):
            c.fill(c.ellipse(4.5 + 9 * x, 4.5 + 9 * y, 0.9), p.mist)
    return c.finish()


def draw_tree_bg(p):
    c = Canvas(33, 32)
    panel = c.rrect(0, 0, 33, 32, 5)
    c.fill(panel, with_alpha(p.navi, p.navi_alpha))
    c.fill(c.outline(0, 0, 33, 32, 5), p.navi_over, 0.6)
    c.fill(clip(c.outline(1, 1, 32, 31, 4), c.rect(0, 0, 33, 3)), p.white, 0.12)
    return c.finish()


def rotate_cw(img):
    return img.transpose(Image.ROTATE_270)


def all_pictures(p):
    """(file name, picture, frame count) in the order the overview shows them."""
    track = draw_track(p)
    up, down = draw_arrow(p, True), draw_arrow(p, False)
    slider = draw_slider(p)
    return [
        ("Bg_Header_FU.png", draw_header(p), 1),
        ("Logo_VM.png", draw_logo_vm(p), 1),
        ("Bg_Inner_FU.png", draw_inner(p), 1),
        ("Bg_Content.png", draw_content(p), 1),
        ("Text_Display.png", draw_text_display(p), 4),
        ("device.png", draw_device(p), 1),
        ("Bg_Status.png", draw_status_backgrounds(p), 3),
        ("Icon_Big_Status.png", draw_status_icons(p), 2),
        ("Busywheel.png", draw_busy_wheel(p), 12),
        ("button_forward_FU.png", draw_buttons(p, focus=False), 7),
        ("button_forward_focus_FU.png", draw_buttons(p, focus=True), 7),
        ("Bg_Overlay_FU.png", draw_overlay_panel(p), 1),
        ("bottom_bar.png", draw_bar(p, 67, 19, rounded_top=False), 1),
        ("button.png", draw_tool_buttons(p), 3),
        ("logo.png", draw_small_logo(p), 1),
        ("scrollbar_bg.png", track, 1),
        ("scrollbar_bg_ho.png", rotate_cw(track).transpose(Image.FLIP_LEFT_RIGHT), 1),
        ("scrollbar_dec.png", up, 1),
        ("scrollbar_dec_ho.png", up.transpose(Image.ROTATE_90), 1),
        ("scrollbar_inc.png", down, 1),
        ("scrollbar_inc_ho.png", down.transpose(Image.ROTATE_90), 1),
        ("scrollbar_slider_gr_wide.png", slider, 1),
        ("scrollbar_slider_ho.png", rotate_cw(slider), 1),
        ("selection.png", draw_selection(p), 1),
        ("top_bar.png", draw_bar(p, 65, 19, rounded_top=True), 1),
        ("top_dotted.png", draw_dotted(p), 1),
        ("tree_bg.png", draw_tree_bg(p), 1),
    ]


# The sizes and frame counts the page and the sheet rely on.
EXPECTED = {
    "Bg_Header_FU.png": (609, 38, 1), "Logo_VM.png": (29, 21, 1),
    "Bg_Inner_FU.png": (100, 100, 1), "Bg_Content.png": (100, 100, 1),
    "Text_Display.png": (100, 72, 4), "device.png": (92, 68, 1),
    "Bg_Status.png": (100, 153, 3), "Icon_Big_Status.png": (23, 46, 2),
    "Busywheel.png": (22, 264, 12), "button_forward_FU.png": (105, 231, 7),
    "button_forward_focus_FU.png": (105, 231, 7), "Bg_Overlay_FU.png": (450, 274, 1),
    "bottom_bar.png": (67, 19, 1), "button.png": (80, 60, 3), "logo.png": (22, 17, 1),
    "scrollbar_bg.png": (16, 55, 1), "scrollbar_bg_ho.png": (55, 16, 1),
    "scrollbar_dec.png": (16, 11, 1), "scrollbar_dec_ho.png": (11, 16, 1),
    "scrollbar_inc.png": (16, 11, 1), "scrollbar_inc_ho.png": (11, 16, 1),
    "scrollbar_slider_gr_wide.png": (12, 29, 1), "scrollbar_slider_ho.png": (29, 12, 1),
    "selection.png": (15, 15, 1), "top_bar.png": (65, 19, 1),
    "top_dotted.png": (27, 27, 1), "tree_bg.png": (33, 32, 1),
}


# --------------------------------------------------------------- icon

def draw_icon(p, size):
    c = Canvas(size, size)
    s = float(size)
    inset = 0.0 if size < 48 else s * 0.03
    box = (inset, inset, s - inset, s - inset * 1.6)
    r = s * 0.22
    tile = c.rrect(*box, r)
    if size >= 48:
        c.shadow(tile, p.black, s * 0.015, dy=s * 0.012, opacity=0.45)
    c.fill(tile, c.vgrad(mix(p.slate, p.headline, 0.35), p.ink, box[1], box[3]))
    c.fill(clip(tile, c.rect(0, 0, s, box[1] + max(1.0, s * 0.02))), p.white, 0.25)
    if size >= 32:
        c.fill(c.outline(*box, r, max(0.75, s * 0.01)), p.navi, 0.8)
    cx, cy = (box[0] + box[2]) / 2.0, (box[1] + box[3]) / 2.0
    # The platter of a jog wheel, and the upward arrow of an update.
    ring_w = max(1.35, s * 0.075)
    r_out = (box[2] - box[0]) * 0.39
    c.fill(c.ring(cx, cy, r_out, r_out - ring_w), c.vgrad(p.white, p.mist, cy - r_out, cy + r_out))
    if size >= 24:
        # Part of the ring lit in green, as a turn of progress.
        arc = c.mask()
        rr = (r_out - ring_w / 2.0) * SS
        ImageDraw.Draw(arc).arc([cx * SS - rr, cy * SS - rr, cx * SS + rr, cy * SS + rr],
                                start=-90, end=30, fill=255, width=int(round(ring_w * SS)))
        c.fill(arc, p.tint(p.ok, 0.85))
    a = r_out * 0.52
    aw = max(1.4, s * 0.085)
    arrow = ImageChops.lighter(c.stroke([(cx, cy + a), (cx, cy - a * 0.9)], aw),
                               c.stroke([(cx - a * 0.68, cy - a * 0.2), (cx, cy - a * 0.9),
                                         (cx + a * 0.68, cy - a * 0.2)], aw))
    c.fill(arrow, p.tint(p.ok, 0.85) if size >= 24 else p.white)
    return c.finish()


ICON_SIZES = (16, 24, 32, 48, 256)


def icon_dib(img):
    """A 32-bit icon image: BITMAPINFOHEADER, bottom-up BGRA, AND mask."""
    w, h = img.size
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    px = img.load()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b, a = px[x, y]
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    mask_stride = ((w + 31) // 32) * 4
    mask_rows = []
    for y in range(h - 1, -1, -1):
        bits = bytearray(mask_stride)
        for x in range(w):
            if px[x, y][3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask_rows.append(bytes(bits))
    return header + b"".join(rows) + b"".join(mask_rows)


def png_bytes(img):
    buf = io.BytesIO()
    img.save(buf, "PNG")
    return buf.getvalue()


def write_icon(p, path):
    images = [draw_icon(p, s) for s in ICON_SIZES]
    blobs = [png_bytes(im) if im.width >= 256 else icon_dib(im) for im in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for im, blob in zip(images, blobs):
        dim = 0 if im.width >= 256 else im.width
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    out += b"".join(blobs)
    with open(path, "wb") as f:
        f.write(out)
    return images


# --------------------------------------------------------------- overview

def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def nine_slice(img, w, h, left, top, right, bottom):
    """Stretches img to w x h keeping its borders, as the toolkit draws it."""
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    sw, sh = img.size
    xs = [(0, left, 0, left), (left, sw - right, left, w - right), (sw - right, sw, w - right, w)]
    ys = [(0, top, 0, top), (top, sh - bottom, top, h - bottom), (sh - bottom, sh, h - bottom, h)]
    for sx0, sx1, dx0, dx1 in xs:
        for sy0, sy1, dy0, dy1 in ys:
            if sx1 > sx0 and sy1 > sy0 and dx1 > dx0 and dy1 > dy0:
                part = img.crop((sx0, sy0, sx1, sy1)).resize((dx1 - dx0, dy1 - dy0), Image.BILINEAR)
                out.alpha_composite(part, (dx0, dy0))
    return out


def frame(img, n, i):
    fh = img.height // n
    return img.crop((0, i * fh, img.width, (i + 1) * fh))


def text(draw, xy, s, size, colour, bold=True, anchor="la"):
    draw.text(xy, s, font=font(size, bold), fill=colour, anchor=anchor)


def compose_page(p, pics, state):
    """A rough composition of the page in one state, for reviewing the
    pictures together; the real page is painted by the toolkit."""
    pg = Image.new("RGBA", (627, 335), p.page + (255,))
    d = ImageDraw.Draw(pg)
    ink = p.ink + (230,)
    pg.alpha_composite(pics["Bg_Header_FU.png"], (9, 9))
    text(d, (9 + 304, 9 + 19), "OMQ7 Updater", 13, ink, anchor="mm")
    pg.alpha_composite(pics["Logo_VM.png"], (9 + 570, 9 + 9))
    pg.alpha_composite(nine_slice(pics["Bg_Inner_FU.png"], 609, 270, 5, 5, 5, 5), (9, 56))
    pg.alpha_composite(nine_slice(pics["Bg_Content.png"], 571, 92, 6, 6, 6, 6), (28, 75))
    rows = [("Updater Firmware", "0.2.0", 0), ("Installed Firmware", *state["installed"]),
            ("Serial Number", state["serial"], 0)]
    td = pics["Text_Display.png"]
    for i, (caption, value, idx) in enumerate(rows):
        y = 75 + 3 + 10 + i * 27
        w = 200 if i == 2 else 100
        field = nine_slice(frame(td, 4, idx), w, 18, 2, 0, 2, 0)
        pg.alpha_composite(field, (41, y))
        text(d, (41 + w // 2, y + 10), value, 12, ink, anchor="mm")
        text(d, (41 + w + 9, y + 10), caption, 12, p.navi + (230,), bold=False, anchor="lm")
    pg.alpha_composite(pics["device.png"], (28 + 3 + 421 + 9 + 30, 75 + 13))
    if state["veil"]:
        veil = Image.new("RGBA", (95, 72), (255, 255, 255, 217))
        pg.alpha_composite(veil, (28 + 3 + 421 + 9 + 28, 75 + 11))
    status = nine_slice(frame(pics["Bg_Status.png"], 3, state["background"]), 570, 71, 6, 6, 6, 6)
    pg.alpha_composite(status, (28, 185))
    if state["wheel"] is None:
        pg.alpha_composite(frame(pics["Icon_Big_Status.png"], 2, state["icon"]), (40, 185 + 23))
    else:
        pg.alpha_composite(frame(pics["Busywheel.png"], 12, state["wheel"]), (40, 185 + 21))
    lines = state["message"]
    for i, line in enumerate(lines):
        text(d, (75, 185 + 36 + (i - (len(lines) - 1) / 2.0) * 15), line, 12, ink, anchor="lm")
    x = 28 + 571
    for label, default, idx in reversed(state["buttons"]):
        name = "button_forward_focus_FU.png" if default else "button_forward_FU.png"
        x -= 105
        pg.alpha_composite(frame(pics[name], 7, idx), (x, 280))
        colour = p.slate if idx in (4, 5) else ink
        text(d, (x + 52, 280 + 17), label, 13, colour, anchor="mm")
        x -= 7
    return pg


def compose_about(p, pics, page):
    pg = page.copy()
    pg.alpha_composite(Image.new("RGBA", pg.size, (0, 0, 0, 128)))
    x, y = (627 - 450) // 2, (335 - 274) // 2
    pg.alpha_composite(pics["Bg_Overlay_FU.png"], (x, y))
    d = ImageDraw.Draw(pg)
    black = p.black + (255,)
    text(d, (x + 13 + 16, y + 14), "OMQ7 Updater", 16, black)
    text(d, (x + 13 + 16, y + 47), "OMQ7 Updater 1.2.0  (R286)", 11, black, bold=False)
    text(d, (x + 13 + 16, y + 63), "Firmware 0.2.0", 11, black, bold=False)
    for i in range(5):
        text(d, (x + 13 + 16, y + 95 + 16 * i), "Contributor line %d" % (i + 1), 11, black, bold=False)
    return pg


def write_overview(p, pictures, icons, path):
    scale_for = lambda w, h: 1 if w > 300 else (2 if max(w, h) > 60 else 4)
    tiles = []
    for name, img, n in pictures:
        s = scale_for(img.width, img.height // n)
        frames = [frame(img, n, i).resize((img.width * s, img.height // n * s), Image.NEAREST)
                  for i in range(n)]
        tiles.append((name, n, s, frames))
    icon_tiles = [im.resize((im.width * (4 if im.width < 48 else 1),) * 2, Image.NEAREST)
                  for im in icons]

    states = [
        ("Connect prompt", dict(installed=("-", 0), serial="-", veil=True, background=2, icon=1,
                                wheel=None, message=["Please connect your OMQ7 and click RESCAN."],
                                buttons=[("RESCAN", True, 0), ("QUIT", False, 0)])),
        ("Update available, mouse over UPDATE",
         dict(installed=("0.1.4", 2), serial="Q7A1B2C3D4", veil=False, background=2, icon=1,
              wheel=None, message=["A firmware update is available for your OMQ7. To update the firmware now,",
                                   "click UPDATE. To update the firmware later, click QUIT."],
              buttons=[("UPDATE", True, 4), ("QUIT", False, 0)])),
        ("Updating", dict(installed=("0.1.4", 0), serial="Q7A1B2C3D4", veil=False, background=2, icon=1,
                          wheel=3, message=["Please stand by while your OMQ7 is being updated",
                                            "and do not disconnect it from USB."],
                          buttons=[])),
        ("Update succeeded", dict(installed=("0.2.0", 1), serial="Q7A1B2C3D4", veil=False, background=1,
                                  icon=0, wheel=None,
                                  message=["The firmware of your OMQ7 was successfully updated."],
                                  buttons=[("FINISH", True, 0)])),
        ("Update error, QUIT pressed", dict(installed=("0.1.4", 0), serial="Q7A1B2C3D4", veil=False,
                                            background=0, icon=1, wheel=None,
                                            message=["An error occurred while updating your OMQ7 (error -2)."],
                                            buttons=[("QUIT", True, 2)])),
    ]
    pics = {name: img for name, img, _ in pictures}
    pages = [(title, compose_page(p, pics, st)) for title, st in states]
    pages.append(("About", compose_about(p, pics, pages[1][1])))

    margin, gap, label_h = 24, 18, 22
    label_font = font(10)
    captions = {name: "%s  %dx%d  %d frame%s  x%d" % (
        name, frames[0].width // s, frames[0].height // s * n, n, "" if n == 1 else "s", s)
        for name, n, s, frames in tiles}
    widths = {name: max(sum(f.width for f in frames) + 6 * (n - 1),
                        int(label_font.getlength(captions[name])) + 4)
              for name, n, s, frames in tiles}
    width = max(2 * 627 + 3 * margin, max(widths.values()) + 2 * margin)
    # Lay the picture tiles out in rows.
    rows, row, row_w = [], [], margin
    for t in tiles:
        tw = widths[t[0]]
        if row and row_w + tw + margin > width:
            rows.append(row)
            row, row_w = [], margin
        row.append((t, tw))
        row_w += tw + gap
    rows.append(row)
    row_heights = [max(t[3][0].height for t, _ in r) + label_h + gap for r in rows]
    icons_h = max(im.height for im in icon_tiles) + label_h + gap
    pages_h = ((len(pages) + 1) // 2) * (335 + label_h + gap)
    height = margin + 40 + sum(row_heights) + icons_h + 40 + pages_h + margin

    sheet = Image.new("RGBA", (width, height), p.page + (255,))
    d = ImageDraw.Draw(sheet)
    grey = p.slate + (255,)
    text(d, (margin, margin), "OMQ7 Updater - pictures (enlarged 1x, 2x or 4x; frames left to right)", 16,
         p.ink + (255,))
    y = margin + 40
    for r, rh in zip(rows, row_heights):
        x = margin
        for (name, n, s, frames), tw in r:
            text(d, (x, y), captions[name], 10, grey, bold=False)
            fx = x
            for f in frames:
                sheet.alpha_composite(f, (fx, y + label_h - 6))
                fx += f.width + 6
            x += tw + gap
        y += rh
    x = margin
    text(d, (x, y), "OMQ7Updater.ico  16, 24 and 32 (x4), 48 and 256", 10, grey, bold=False)
    for im in icon_tiles:
        sheet.alpha_composite(im, (x, y + label_h - 6))
        x += im.width + gap
    y += icons_h
    text(d, (margin, y), "Rough composition of the page from these pictures (not the toolkit's renderer)",
         16, p.ink + (255,))
    y += 40
    for i, (title, pg) in enumerate(pages):
        px = margin + (i % 2) * (627 + margin)
        py = y + (i // 2) * (335 + label_h + gap)
        text(d, (px, py), title, 11, grey, bold=False)
        sheet.alpha_composite(pg, (px, py + label_h - 4))
        d.rectangle([px - 1, py + label_h - 5, px + 627, py + label_h - 4 + 335], outline=p.mist + (255,))
    sheet.convert("RGB").save(path, "PNG")


# --------------------------------------------------------------- main

def check(name, img, n):
    w, h, frames = EXPECTED[name]
    if (img.width, img.height, n) != (w, h, frames) or img.mode != "RGBA" or h % frames:
        sys.exit("%s: drawn %dx%d with %d frames, wanted %dx%d with %d" %
                 (name, img.width, img.height, n, w, h, frames))
    # A state that looks like another one is a state the user cannot see.
    for i in range(n):
        for j in range(i + 1, n):
            diff = ImageChops.difference(frame(img, n, i), frame(img, n, j))
            strongest = max(hi for _, hi in diff.getextrema())
            if strongest < 24:
                sys.exit("%s: frames %d and %d look alike" % (name, i, j))


# Named by a constant of the sheet that nothing uses; the program carries no
# such picture.
NAMED_BUT_ABSENT = {"icon_small_status.png"}


def check_sheet_names(drawn):
    """Every picture the sheet names is drawn, and every drawn one is named."""
    with open(SHEET, encoding="utf-8") as f:
        named = {n.lower() for n in re.findall(r"url\(\s*[\"']([^\"']+\.png)[\"']", f.read(), re.I)}
    drawn = {n.lower() for n in drawn}
    missing = named - drawn - NAMED_BUT_ABSENT
    unused = drawn - named
    if missing or unused:
        sys.exit("sheet and pictures disagree: not drawn %s, not named %s" %
                 (sorted(missing), sorted(unused)))


def main():
    p = Palette(read_sheet_colours(SHEET))
    pictures = all_pictures(p)
    if sorted(name for name, _, _ in pictures) != sorted(EXPECTED):
        sys.exit("the list of pictures differs from the expected list")
    check_sheet_names(EXPECTED)
    os.makedirs(PICTURES, exist_ok=True)
    for name, img, n in pictures:
        check(name, img, n)
        img.save(os.path.join(PICTURES, name), "PNG")
    os.makedirs(os.path.dirname(ICON), exist_ok=True)
    icons = write_icon(p, ICON)
    write_overview(p, pictures, icons, OVERVIEW)
    print("wrote %d pictures, %s and %s" % (len(pictures), os.path.relpath(ICON, HERE),
                                           os.path.relpath(OVERVIEW, HERE)))


if __name__ == "__main__":
    main()
