// Pictures as ink masks, and the comparison of two of them.
//
// A dot is ink when its grey is below 128. Two pictures match when their sizes
// differ by at most SIZE_TOLERANCE dots each way and at most SHARE_LIMIT of
// their ink has no ink of the other picture within REACH dots.
//
// Why these numbers: the two sides draw text with different rasterisers
// (GDI under Wine, librsvg) from the same font outlines, so glyph edges differ
// by a dot or so: dot for dot, 2 to 24 % of the ink of the matching rows
// differs. REACH = 2 absorbs that without letting a shifted line of text or
// symbol match (the smallest shift this check must see, a character cell, is
// 12 dots). Measured with it, the matching rows of the table leave 0 to 4 %
// of their ink unmatched (the 4 % are the text styles: the printer's inverted
// text is a black cell, receiptline's only the box of the glyphs, and librsvg
// draws no underline); the negative rows leave 9 % (one right-aligned line of
// eleven printed on the left), 14 % (one line of five missing) and 26 % (a
// missing cut). SHARE_LIMIT = 6 % lies between the two with room on both
// sides; the negative rows keep it from drifting up.
'use strict';

const SIZE_TOLERANCE = 4;
const REACH = 2;
const SHARE_LIMIT = 0.06;

// {width, height, ink: Uint8Array} from a PNG decoded by pngjs (RGBA).
function fromPng(png) {
    const ink = new Uint8Array(png.width * png.height);
    for (let i = 0; i < ink.length; i++) {
        const r = png.data[4 * i], g = png.data[4 * i + 1], b = png.data[4 * i + 2], a = png.data[4 * i + 3];
        // Transparent parts are paper.
        const grey = 255 - ((255 - (r * 0.299 + g * 0.587 + b * 0.114)) * a) / 255;
        ink[i] = grey < 128 ? 1 : 0;
    }
    return { width: png.width, height: png.height, ink };
}

// Rows [top, bottom) of a picture.
function crop(pic, top, bottom) {
    top = Math.max(0, Math.min(top, pic.height));
    bottom = Math.max(top, Math.min(bottom, pic.height));
    return {
        width: pic.width,
        height: bottom - top,
        ink: pic.ink.slice(top * pic.width, bottom * pic.width),
    };
}

// Summed-area table of a picture's ink on a common canvas of w x h.
function integral(pic, w, h) {
    const s = new Uint32Array((w + 1) * (h + 1));
    for (let y = 0; y < h; y++) {
        let row = 0;
        for (let x = 0; x < w; x++) {
            row += x < pic.width && y < pic.height ? pic.ink[y * pic.width + x] : 0;
            s[(y + 1) * (w + 1) + x + 1] = s[y * (w + 1) + x + 1] + row;
        }
    }
    return s;
}

// Ink of `a` with no ink of the other picture (table `sb`) within REACH.
function unmatched(a, sb, w, h) {
    let n = 0;
    for (let y = 0; y < a.height; y++) {
        for (let x = 0; x < a.width; x++) {
            if (!a.ink[y * a.width + x]) continue;
            const x0 = Math.max(0, x - REACH), y0 = Math.max(0, y - REACH);
            const x1 = Math.min(w, x + REACH + 1), y1 = Math.min(h, y + REACH + 1);
            const sum = sb[y1 * (w + 1) + x1] - sb[y0 * (w + 1) + x1] - sb[y1 * (w + 1) + x0] + sb[y0 * (w + 1) + x0];
            if (sum === 0) n++;
        }
    }
    return n;
}

function compare(a, b) {
    const w = Math.max(a.width, b.width), h = Math.max(a.height, b.height);
    const inkA = a.ink.reduce((s, v) => s + v, 0), inkB = b.ink.reduce((s, v) => s + v, 0);
    const lost = unmatched(a, integral(b, w, h), w, h) + unmatched(b, integral(a, w, h), w, h);
    const share = inkA + inkB === 0 ? 0 : lost / (inkA + inkB);
    const sizeOk = Math.abs(a.width - b.width) <= SIZE_TOLERANCE && Math.abs(a.height - b.height) <= SIZE_TOLERANCE;
    return { sizeOk, share, inkA, inkB, match: sizeOk && share <= SHARE_LIMIT };
}

// A picture for people: ink of both black, only in `a` red, only in `b` blue.
function difference(a, b, PNG) {
    const w = Math.max(a.width, b.width), h = Math.max(a.height, b.height);
    const out = new PNG({ width: w, height: h });
    for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
            const ia = x < a.width && y < a.height && a.ink[y * a.width + x];
            const ib = x < b.width && y < b.height && b.ink[y * b.width + x];
            const c = ia && ib ? [0, 0, 0] : ia ? [220, 0, 0] : ib ? [0, 0, 220] : [255, 255, 255];
            out.data.set([...c, 255], 4 * (y * w + x));
        }
    }
    return PNG.sync.write(out);
}

module.exports = { fromPng, crop, compare, difference, SIZE_TOLERANCE, REACH, SHARE_LIMIT };
