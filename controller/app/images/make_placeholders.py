#!/usr/bin/env python3
"""Writes the placeholder artwork of placeholders.txt as SVG files.

usage: make_placeholders.py LIST OUTPUT_DIR

Backgrounds are dark gradients named in a corner, logos their text, tabs a
rounded panel, icons one white shape on transparent (the controls
recolour icons) and wide buttons that shape at their right end, so each
reads at a glance for what it stands in for.
"""
import colorsys
import hashlib
import os
import sys
from xml.sax.saxutils import escape

# Icon shapes on a 24 x 24 grid: SVG path data, stroked in white.
SHAPES = {
    "home": "M4 12 L12 4 L20 12 M7 10 V20 H17 V10",
    "mic": "M9 4 H15 V13 H9 Z M6 11 V13 A6 6 0 0 0 18 13 V11 M12 19 V22",
    "wave": "M2 12 Q5 4 8 12 T14 12 T20 12 L22 12",
    "pad": "M3 9 H21 V17 H3 Z M7 11 V15 M5 13 H9 M16 12 H16.5 M18 14 H18.5",
    "headphones": "M4 16 V12 A8 8 0 0 1 20 12 V16 M3 14 H7 V20 H3 Z M17 14 H21 V20 H17 Z",
    "faders": "M6 3 V21 M12 3 V21 M18 3 V21 M4 8 H8 M10 15 H14 M16 10 H20",
    "gear": "M12 8 A4 4 0 1 0 12.01 8 M12 2 V5 M12 19 V22 M2 12 H5 M19 12 H22 "
            "M5 5 L7 7 M17 17 L19 19 M19 5 L17 7 M7 17 L5 19",
    "ring": "M12 2 A10 10 0 1 0 12.01 2 M12 6 A6 6 0 1 0 12.01 6",
    "bars": "M5 20 V14 M10 20 V9 M15 20 V12 M20 20 V5",
    "popup": "M4 4 H20 V20 H4 Z M10 14 L20 4 M14 4 H20 V10",
    "cross": "M5 5 L19 19 M19 5 L5 19",
    "voice1": "M12 4 A5 5 0 1 0 12.01 4 M4 21 A8 6 0 0 1 20 21 M12 7 V11",
    "voice2": "M12 4 A5 5 0 1 0 12.01 4 M4 21 A8 6 0 0 1 20 21 M10 7 V11 M14 7 V11",
    "echo": "M6 12 A2 2 0 1 0 6.01 12 M10 7 A7 7 0 0 1 10 17 M14 4 A11 11 0 0 1 14 20",
    "star": "M12 2 L15 9 L22 9 L16.5 13.5 L18.5 21 L12 16.5 L5.5 21 L7.5 13.5 L2 9 L9 9 Z",
    "up": "M12 4 L20 16 H4 Z",
    "down": "M12 20 L20 8 H4 Z",
    "swap": "M4 8 H18 L14 4 M20 16 H6 L10 20",
    "lines": "M4 6 H20 M4 12 H16 M4 18 H12",
    "link": "M10 14 L14 10 M8 11 L5 14 A3 3 0 0 0 10 19 L13 16 M16 13 L19 10 A3 3 0 0 0 14 5 L11 8",
    "import": "M12 3 V15 M7 10 L12 15 L17 10 M4 17 V21 H20 V17",
    "export": "M12 15 V3 M7 8 L12 3 L17 8 M4 17 V21 H20 V17",
    "trash": "M4 6 H20 M9 6 V3 H15 V6 M6 6 L7 21 H17 L18 6 M10 10 V17 M14 10 V17",
    "copy": "M8 8 H20 V20 H8 Z M4 16 V4 H16",
    "left": "M15 4 L7 12 L15 20",
    "alert": "M12 3 L22 20 H2 Z M12 9 V14 M12 17 V18",
    "plus": "M12 4 V20 M4 12 H20",
    "expand": "M4 10 V4 H10 M14 4 H20 V10 M20 14 V20 H14 M10 20 H4 V14",
    "speaker": "M4 9 H8 L13 4 V20 L8 15 H4 Z M16 8 A5 5 0 0 1 16 16",
    "mute": "M4 9 H8 L13 4 V20 L8 15 H4 Z M16 9 L21 15 M21 9 L16 15",
    "pulldown": "M5 8 L12 16 L19 8",
    "info": "M12 2 A10 10 0 1 0 12.01 2 M12 10 V17 M12 6.5 V7",
    "critical": "M12 2 A10 10 0 1 0 12.01 2 M8 8 L16 16 M16 8 L8 16",
    "bell": "M2 19 H6 C9 19 9 6 12 6 C15 6 15 19 18 19 H22",
    # A high shelf, the arrow over its raised end; turned, a low one.
    "shelf": "M2 19 H8 C11 19 13 10 16 10 H22 M19 7 V2 M17 4 L19 2 L21 4",
}


def hue_of(text):
    return int(hashlib.sha1(text.encode()).hexdigest()[:4], 16) % 360


# SVG Tiny, which Qt draws, knows no hsl(): hue in degrees, the rest in per cent.
def hsl(hue, saturation, lightness):
    red, green, blue = colorsys.hls_to_rgb(hue / 360, lightness / 100, saturation / 100)
    return "#%02x%02x%02x" % (round(red * 255), round(green * 255), round(blue * 255))


def background(width, height, name):
    hue = 40 if name.startswith("collab") else hue_of(name)
    return (f'<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{hsl(hue, 35, 22)}"/>'
            f'<stop offset="1" stop-color="{hsl(hue, 30, 8)}"/></linearGradient></defs>'
            f'<rect width="{width}" height="{height}" fill="url(#g)"/>'
            f'<rect x="2" y="2" width="{width - 4}" height="{height - 4}" fill="none" '
            f'stroke="{hsl(hue, 40, 35)}" stroke-width="2"/>'
            f'<text x="{width - 10}" y="{height - 10}" text-anchor="end" font-family="sans-serif" '
            f'font-size="{max(10, height // 30)}" fill="{hsl(hue, 40, 55)}">{escape(name)}</text>')


def logo(width, height, text, opacity=1):
    # Bold sans-serif capitals are about 0.7 em wide; SVG Tiny cannot fit text.
    size = min(height * 0.8, width * 0.9 / (0.7 * max(1, len(text))))
    return (f'<text x="{width / 2}" y="{(height + size * 0.7) / 2}" text-anchor="middle" '
            f'font-family="sans-serif" font-weight="bold" font-size="{size:.1f}" '
            f'fill="white" fill-opacity="{opacity}">{escape(text)}</text>')


def tab(width, height):
    radius = min(width, height) / 4
    return (f'<rect x="1" y="1" width="{width - 2}" height="{height - 2}" rx="{radius}" '
            f'fill="#3a3a3a" stroke="#8a8a8a" stroke-width="2"/>')


# A tab that joins the menu to the page: only its menu side is drawn, so
# that it never covers a page whose content starts close to the menu.
def menu_tab(width, height):
    side = width * 0.35
    radius = min(side, height) / 4
    return (f'<rect x="1" y="1" width="{side:.1f}" height="{height - 2}" rx="{radius:.1f}" '
            f'fill="#3a3a3a" stroke="#8a8a8a" stroke-width="2"/>')


def stroked(shape, transform):
    return (f'<path transform="{transform}" d="{SHAPES[shape]}" fill="none" stroke="white" '
            f'stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>')


def icon(width, height, shape):
    return stroked(shape, f"scale({min(width, height) / 24})")


# A wide button's artwork: the icon at its right end, room for a label on
# the left.
def button(width, height, shape):
    size = height * 0.6
    return stroked(shape, f"translate({width - size - 14:.1f} {(height - size) / 2:.1f}) scale({size / 24:.3f})")


def svg(width, height, kind, words):
    if kind == "background":
        body = background(width, height, words[0])
    elif kind == "logo":
        body = logo(width, height, " ".join(words))
    elif kind == "watermark":
        # A logo under a graph: faint, so that the curve stays readable.
        body = logo(width, height, " ".join(words), 0.12)
    elif kind == "tab":
        body = tab(width, height)
    elif kind == "menutab":
        body = menu_tab(width, height)
    elif kind == "icon":
        body = icon(width, height, words[0])
    elif kind == "button":
        body = button(width, height, words[0])
    else:
        raise ValueError(f"unknown kind {kind}")
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">{body}</svg>\n')


def main():
    listing, out = sys.argv[1], sys.argv[2]
    with open(listing, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            path, width, height, kind, *words = line.split()
            try:
                text = svg(int(width), int(height), kind, words)
            except (KeyError, IndexError, ValueError) as error:
                sys.exit(f"{listing}:{number}: {error}")
            target = os.path.join(out, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "w", encoding="utf-8") as file:
                file.write(text)


if __name__ == "__main__":
    main()
