#!/usr/bin/env python3
"""Draws the installer's pictures (frames, buttons, check boxes, progress, logo,
program icon) into skin/installer/. Run it again after changing a picture here."""
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "skin", "installer")


def write_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes((r, g, b, a))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png)


def rounded_inside(x, y, w, h, r):
    """Coverage (0..1) of pixel (x, y) by a w x h rectangle with corner radius r."""
    cx = min(max(x + 0.5, r), w - r)
    cy = min(max(y + 0.5, r), h - r)
    d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
    return max(0.0, min(1.0, r - d + 0.5))


def shadow_frame(name, size, border, radius):
    """A soft grey shadow: opaque-ish at the window's edge, fading outwards."""
    def pixel(x, y):
        dx = max(border - x, x - (size - 1 - border), 0)
        dy = max(border - y, y - (size - 1 - border), 0)
        d = (dx * dx + dy * dy) ** 0.5
        if dx == 0 and dy == 0:
            return (0, 0, 0, 0)
        a = max(0.0, 1.0 - d / border) ** 2 * 70
        return (40, 40, 40, int(a))
    write_png(name, size, size, pixel)


def rounded(name, w, h, r, colour, border=None):
    def pixel(x, y):
        c = rounded_inside(x, y, w, h, r)
        if border is not None and rounded_inside(x - 1, y - 1, w - 2, h - 2, max(r - 1, 1)) < 1.0:
            col = border
        else:
            col = colour
        return (col[0], col[1], col[2], int(c * col[3]))
    write_png(name, w, h, pixel)


def check_box(name, checked):
    def pixel(x, y):
        inside = 1 <= x <= 12 and 1 <= y <= 12
        edge = inside and (x in (1, 12) or y in (1, 12))
        if not inside:
            return (0, 0, 0, 0)
        if checked:
            # A white tick on blue.
            on_tick = abs(y - (x + 4)) <= 0 and 3 <= x <= 5 or abs(y - (13 - x + 1)) <= 0 and 5 <= x <= 10
            return (255, 255, 255, 255) if on_tick else (14, 131, 255, 255)
        return (160, 160, 160, 255) if edge else (255, 255, 255, 255)
    write_png(name, 14, 14, pixel)


def logo():
    # Four rounded squares and a blue bar: an abstract mark, no lettering.
    w, h = 214, 44
    def pixel(x, y):
        for i, col in enumerate(((14, 131, 255), (80, 170, 255), (255, 160, 40), (60, 190, 120))):
            ox = 4 + (i % 2) * 20
            oy = 2 + (i // 2) * 20
            c = rounded_inside(x - ox, y - oy, 18, 18, 5)
            if c > 0:
                return (col[0], col[1], col[2], int(255 * c))
        if 54 <= x <= 206 and 16 <= y <= 27:
            c = rounded_inside(x - 54, y - 16, 153, 12, 6)
            return (14, 131, 255, int(200 * c))
        return (0, 0, 0, 0)
    write_png("logo.png", w, h, pixel)


def icon():
    w = h = 64
    def pixel(x, y):
        c = rounded_inside(x, y, w, h, 14)
        if c == 0:
            return (0, 0, 0, 0)
        # A white magnifier ring on blue.
        d = ((x - 27) ** 2 + (y - 27) ** 2) ** 0.5
        ring = 12 <= d <= 18
        handle = 38 <= x <= 50 and 38 <= y <= 50 and abs(x - y) <= 3
        if ring or handle:
            return (255, 255, 255, int(255 * c))
        return (14, 131, 255, int(255 * c))
    write_png("kelo.png", w, h, pixel)


def main():
    os.makedirs(OUT, exist_ok=True)
    shadow_frame("panel_frame.png", 32, 8, 12)      # 149
    shadow_frame("bar_frame.png", 48, 8, 9)         # 159
    rounded("invitation_btn.png", 5, 24, 2, (14, 131, 255, 255))  # 150
    rounded("confirm_normal.png", 30, 20, 4, (14, 131, 255, 255))  # 151
    rounded("confirm_pushed.png", 30, 20, 4, (8, 90, 190, 255))    # 152
    rounded("confirm_hot.png", 30, 20, 4, (90, 170, 255, 255))     # 153
    rounded("progress_fore.png", 24, 38, 6, (190, 222, 255, 255))  # 157
    # 161: the hot image of the big buttons, drawn at source 11,11,401,51.
    def hot(x, y):
        c = rounded_inside(x - 11, y - 11, 390, 40, 12)
        return (230, 241, 255, int(255 * c))
    write_png("button_hot.png", 412, 62, hot)
    check_box("check_on.png", True)    # 111
    check_box("check_off.png", False)  # 112
    logo()                             # 165
    icon()                             # the program's icon (links)


if __name__ == "__main__":
    sys.exit(main())
