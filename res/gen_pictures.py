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
    # Menu tree: background, hot, selected, (unused slot), pressed.
    cv = Canvas(200, 300, (0, 0, 0)); cv.vgradient((250, 251, 253), (224, 230, 240)); out["menu_back.bmp"] = cv
    cv = Canvas(200, 24, (0, 0, 0)); cv.hgradient((214, 230, 250), (240, 246, 253)); out["menu_hot.bmp"] = cv
    cv = Canvas(200, 24, (0, 0, 0)); cv.hgradient((36, 92, 168), (96, 150, 214)); out["menu_selected.bmp"] = cv
    cv = Canvas(200, 24, (0, 0, 0)); cv.hgradient((200, 206, 214), (232, 236, 240)); out["menu_disabled.bmp"] = cv
    cv = Canvas(200, 24, (0, 0, 0)); cv.hgradient((150, 184, 226), (206, 224, 246)); out["menu_pressed.bmp"] = cv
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
    for name, expanded in (("group_collapsed.bmp", False), ("group_expanded.bmp", True)):
        cv = Canvas(11, 11, MAGENTA); cv.rect(1, 1, 10, 10, (255, 255, 255)); cv.frame(1, 1, 10, 10, (0, 0, 160))
        cv.rect(3, 5, 8, 6, (0, 0, 160))
        if not expanded:
            cv.rect(5, 3, 6, 8, (0, 0, 160))
        out[name] = cv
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
