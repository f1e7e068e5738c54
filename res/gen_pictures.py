#!/usr/bin/env python3
"""Draws the shell's bitmaps, icon and animations (plain BMP, ICO and
uncompressed 8-bit AVI files) so that they can be rebuilt from this script.
Run it in this folder; the results are committed beside it."""
import struct

MAGENTA = (255, 0, 255)


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c, t=1):
        self.rect(x0, y0, x1, y0 + t, c)
        self.rect(x0, y1 - t, x1, y1, c)
        self.rect(x0, y0, x0 + t, y1, c)
        self.rect(x1 - t, y0, x1, y1, c)

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x < self.w and 0 <= y < self.h:
                    self.px[y][x] = c

    def vgradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
            for x in range(self.w):
                self.px[y][x] = c

    def hgradient(self, left, right, y0=0, y1=None):
        y1 = self.h if y1 is None else y1
        for x in range(self.w):
            t = x / max(1, self.w - 1)
            c = tuple(int(a + (b - a) * t) for a, b in zip(left, right))
            for y in range(y0, y1):
                self.px[y][x] = c


def bmp24(cv):
    row = (cv.w * 3 + 3) & ~3
    data = bytearray()
    for y in range(cv.h - 1, -1, -1):
        line = bytearray()
        for r, g, b in cv.px[y]:
            line += bytes((b, g, r))
        data += line + b"\0" * (row - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return head + info + data


# The menu tree looks like a modern navigation pane: a light, flat pane;
# items are rounded highlights inset from the edges (the pane's colour
# around them, so they fit with or without the transparent colour); the
# current item carries an accent bar; groups open and close with a chevron.
NAV_PANE = (243, 243, 243)
NAV_HOT = (234, 234, 234)
NAV_PRESSED = (237, 237, 237)
NAV_SELECTED = (228, 230, 234)
NAV_ACCENT = (0, 95, 184)
NAV_GLYPH = (90, 90, 90)
NAV_WIDTH, NAV_ITEM = 200, 32


def coverage_rounded(x, y, x0, y0, x1, y1, r):
    """Share (0..1) of pixel (x, y) inside the rounded rectangle, 4x4 samples."""
    inside = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            if not (x0 <= px < x1 and y0 <= py < y1):
                continue
            cx = min(max(px, x0 + r), x1 - r)
            cy = min(max(py, y0 + r), y1 - r)
            if (px - cx) ** 2 + (py - cy) ** 2 <= r * r:
                inside += 1
    return inside / 16


def blend(a, b, t):
    return tuple(int(round(p + (q - p) * t)) for p, q in zip(a, b))


def rounded(cv, x0, y0, x1, y1, r, c):
    for y in range(max(0, y0), min(cv.h, y1)):
        for x in range(max(0, x0), min(cv.w, x1)):
            t = coverage_rounded(x, y, x0, y0, x1, y1, r)
            if t > 0:
                cv.px[y][x] = blend(cv.px[y][x], c, t)


def nav_item(fill, accent=None, accent_span=(9, 23)):
    cv = Canvas(NAV_WIDTH, NAV_ITEM, NAV_PANE)
    rounded(cv, 4, 2, NAV_WIDTH - 4, NAV_ITEM - 2, 4, fill)
    if accent:
        rounded(cv, 6, accent_span[0], 9, accent_span[1], 1.5, accent)
    return cv


def chevron(expanded):
    """A 10 x 10 chevron on magenta (its top-left colour is transparent)."""
    cv = Canvas(10, 10, MAGENTA)
    points = [(3, 1), (5, 3), (7, 5), (5, 7), (3, 9)] if not expanded else \
             [(1, 3), (3, 5), (5, 7), (7, 5), (9, 3)]
    # Two-pixel strokes between the points, sampled finely.
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        for k in range(0, 41):
            t = k / 40
            x, y = ax + (bx - ax) * t, ay + (by - ay) * t
            for dx in (-0.5, 0.5):
                for dy in (-0.5, 0.5):
                    px, py = int(x + dx), int(y + dy)
                    if 0 <= px < 10 and 0 <= py < 10:
                        cv.px[py][px] = NAV_GLYPH
    return cv


def nav_background():
    """Flat pane; a faint printer near the bottom, which the view anchors there."""
    cv = Canvas(NAV_WIDTH, 600, NAV_PANE)
    faint = (236, 236, 236)
    shade = (229, 229, 229)
    x, y, s = 60, 500, 80
    h = s * 3 // 5
    rounded(cv, x + s // 5, y, x + s * 4 // 5, y + h // 3 + 4, 2, faint)
    rounded(cv, x, y + h // 3, x + s, y + h, 6, shade)
    rounded(cv, x + s // 8, y + h // 3 + 5, x + s * 7 // 8, y + h // 3 + 8, 1, faint)
    return cv


def printer(cv, x, y, s, body=(236, 236, 232), dark=(60, 64, 72)):
    """A small receipt printer seen from the front, s pixels wide."""
    h = s * 3 // 5
    cv.rect(x + s // 5, y, x + s * 4 // 5, y + h // 3, (255, 255, 255))  # paper
    cv.frame(x + s // 5, y, x + s * 4 // 5, y + h // 3, (150, 150, 150))
    for i in range(3):
        ly = y + 3 + i * max(2, h // 14)
        cv.rect(x + s // 5 + 3, ly, x + s * 4 // 5 - 3 - i * 4, ly + 1, (120, 120, 120))
    cv.rect(x, y + h // 3, x + s, y + h, body)
    cv.frame(x, y + h // 3, x + s, y + h, dark)
    cv.rect(x + s // 8, y + h // 3 + 2, x + s * 7 // 8, y + h // 3 + 4, dark)  # slot
    cv.rect(x + s // 8, y + h - h // 4, x + s // 8 + max(2, s // 12), y + h - h // 4 + 2,
            (40, 170, 60))  # lamp


def computer(cv, x, y, s, screen):
    cv.rect(x, y, x + s, y + s * 2 // 3, (70, 74, 82))
    cv.rect(x + 3, y + 3, x + s - 3, y + s * 2 // 3 - 3, screen)
    cv.rect(x + s // 2 - 3, y + s * 2 // 3, x + s // 2 + 3, y + s * 2 // 3 + 5, (70, 74, 82))
    cv.rect(x + s // 4, y + s * 2 // 3 + 5, x + s * 3 // 4, y + s * 2 // 3 + 8, (70, 74, 82))


def pictures():
    out = {}
    # Menu tree: background (132), hot (133), selected (134), disabled (135,
    # unused by the menu), pressed (136).
    out["menu_back.bmp"] = nav_background()
    out["menu_hot.bmp"] = nav_item(NAV_HOT)
    out["menu_selected.bmp"] = nav_item(NAV_SELECTED, NAV_ACCENT)
    out["menu_disabled.bmp"] = nav_item(NAV_PANE)
    out["menu_pressed.bmp"] = nav_item(NAV_PRESSED, blend(NAV_ACCENT, NAV_PANE, 0.35), (12, 20))
    # Product picture of the selection dialog.
    cv = Canvas(96, 96, MAGENTA); cv.rect(0, 0, 96, 96, (255, 255, 255)); printer(cv, 10, 22, 76); out["product.bmp"] = cv
    # Battery: full (160) to empty (164), unknown (165), charging (166).
    for i, n in enumerate(range(160, 165)):
        cv = Canvas(32, 16, (255, 255, 255))
        cv.frame(1, 2, 28, 14, (60, 60, 60)); cv.rect(28, 5, 31, 11, (60, 60, 60))
        bars = 4 - i
        colour = (60, 170, 70) if bars > 1 else (220, 60, 50)
        for b in range(bars):
            cv.rect(3 + b * 6, 4, 3 + b * 6 + 5, 12, colour)
        out["battery_%d.bmp" % n] = cv
    cv = Canvas(32, 16, (255, 255, 255)); cv.frame(1, 2, 28, 14, (150, 150, 150)); cv.rect(28, 5, 31, 11, (150, 150, 150))
    cv.rect(13, 5, 16, 9, (150, 150, 150)); cv.rect(14, 10, 16, 12, (150, 150, 150)); out["battery_165.bmp"] = cv
    cv = Canvas(32, 16, (255, 255, 255)); cv.frame(1, 2, 28, 14, (60, 60, 60)); cv.rect(28, 5, 31, 11, (60, 60, 60))
    for k in range(6):
        cv.rect(16 - k, 4 + k, 18 - k, 5 + k, (230, 170, 20)); cv.rect(11 + k, 8 + k // 2, 13 + k, 9 + k // 2, (230, 170, 20))
    out["battery_166.bmp"] = cv
    # Group glyphs of the menu tree: collapsed (180), expanded (181); magenta is transparent.
    out["group_collapsed.bmp"] = chevron(False)
    out["group_expanded.bmp"] = chevron(True)
    # Signal levels 0 to 3 of the wireless list; magenta is transparent.
    for level in range(4):
        cv = Canvas(32, 32, MAGENTA)
        for b in range(4):
            h = 6 + b * 6
            colour = (40, 120, 200) if b < level else (200, 204, 210)
            cv.rect(4 + b * 7, 28 - h, 4 + b * 7 + 5, 28, colour)
        out["signal_%d.bmp" % level] = cv
    return out


def icon():
    images = []
    for s in (16, 32, 48):
        cv = Canvas(s, s, None)
        printer(cv, 0, s // 5, s, body=(226, 232, 244), dark=(36, 72, 140))
        xor = bytearray()
        mask = bytearray()
        mrow = ((s + 31) // 32) * 4
        for y in range(s - 1, -1, -1):
            bits = 0
            mline = bytearray()
            for x in range(s):
                p = cv.px[y][x]
                xor += bytes((0, 0, 0, 0)) if p is None else bytes((p[2], p[1], p[0], 255))
                bits = (bits << 1) | (1 if p is None else 0)
                if x % 8 == 7:
                    mline.append(bits); bits = 0
            mask += mline + b"\0" * (mrow - len(mline))
        info = struct.pack("<IiiHHIIiiII", 40, s, s * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((s, info + xor + mask))
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for s, blob in images:
        entries += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs += blob
    return head + entries + blobs


def avi(frames, w, h, palette, ms):
    """Uncompressed 8-bit AVI, which the animation control plays without a codec."""
    row = (w + 3) & ~3
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette) + b"\0" * 4 * (256 - len(palette))
    size = row * h

    def chunk(tag, data):
        return tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")

    def lst(kind, data):
        return chunk(b"LIST", kind + data)

    avih = struct.pack("<IIIIIIIIII4I", ms * 1000, size * 4, 0, 0x10, len(frames), 0, 1, size, w, h, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, ms, 1000, 0, len(frames), size, 0xFFFFFFFF, 0, 0, 0, w, h)
    strf = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, size, 0, 0, 256, 0) + pal
    movi = b""
    idx = b""
    offset = 4
    for f in frames:
        data = bytearray()
        for y in range(h - 1, -1, -1):
            data += bytes(f[y]) + b"\0" * (row - w)
        idx += struct.pack("<4sIII", b"00db", 0x10, offset, len(data))
        c = chunk(b"00db", bytes(data))
        movi += c
        offset += len(c)
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    body = b"AVI " + hdrl + lst(b"movi", movi) + chunk(b"idx1", idx)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def animations():
    w, h = 240, 48
    palette = [(240, 240, 240), (70, 74, 82), (120, 190, 240), (236, 236, 232), (60, 64, 72),
               (255, 255, 255), (150, 150, 150), (40, 170, 60), (36, 92, 168), (200, 206, 214)]
    index = {c: i for i, c in enumerate(palette)}

    def indexed(cv):
        return [[index.get(p, 0) for p in line] for line in cv.px]

    # 148: data travelling from the computer to the printer.
    frames = []
    for step in range(8):
        cv = Canvas(w, h, palette[0])
        computer(cv, 8, 6, 48, palette[2])
        printer(cv, w - 60, 8, 52)
        for k in range(8):
            colour = palette[8] if k == step else palette[9]
            cv.disc(74 + k * 14, 24, 4 if k == step else 3, colour)
        frames.append(indexed(cv))
    out = {"comm_send.avi": avi(frames, w, h, palette, 120)}
    # 149: the printer working (lamp and paper moving).
    frames = []
    for step in range(6):
        cv = Canvas(w, h, palette[0])
        printer(cv, w // 2 - 34, 8, 68)
        for k in range(3):
            colour = palette[8] if (k + step) % 3 == 0 else palette[9]
            cv.disc(w // 2 - 70 + k * 10, 28, 3, colour)
            cv.disc(w // 2 + 50 + k * 10, 28, 3, palette[8] if (2 - k + step) % 3 == 0 else palette[9])
        frames.append(indexed(cv))
    out["comm_work.avi"] = avi(frames, w, h, palette, 160)
    return out


if __name__ == "__main__":
    for name, cv in pictures().items():
        open(name, "wb").write(bmp24(cv))
    open("kqutility.ico", "wb").write(icon())
    for name, data in animations().items():
        open(name, "wb").write(data)
