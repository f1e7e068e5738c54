// The receipts of the comparison table, in receiptline's markup.
//
// `doc` is what receiptline draws; `printed` (when given) is what the printer
// is sent instead: the negative rows send a receipt that differs from the
// picture in one way, and must fail the comparison. `nativeCode` sends the
// two-dimensional code as the printer's own command, so that the printer's
// encoder draws it.
'use strict';

// A black-and-white test picture (no grey, so that receiptline's dithering
// sends exactly its dots): a frame, a disc and a row of bars.
function testImage(PNG) {
    const w = 160, h = 96;
    const png = new PNG({ width: w, height: h });
    for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
            const frame = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
            const disc = (x - 48) ** 2 + (y - 48) ** 2 < 30 ** 2;
            const bars = x >= 96 && x < 148 && y >= 20 && y < 76 && Math.floor((x - 96) / 6) % 2 === 0;
            const v = frame || disc || bars ? 0 : 255;
            png.data.set([v, v, v, 255], 4 * (y * w + x));
        }
    }
    return PNG.sync.write(png).toString('base64');
}

function rows(PNG) {
    const image = testImage(PNG);
    const styles = [
        'Plain text 0123456789',
        '"Emphasised text"',
        '`Inverted text`',
        '_Underline_',
        'Café crème: 4.50 £',
    ].join('\n');
    const alignment = [
        '|Left aligned',
        'Centred',
        'Right aligned|',
        'Apples | 1.20',
        'Bread | 2.35',
        '{w:*,8; b:line}',
        '| Coffee | 3.10 |',
        '| Tea | 2.80 |',
        '{w:auto; b:space}',
        '-',
        'TOTAL | 9.45',
    ].join('\n');
    const wide = ['^Double width', '^^Double height', '^^^Both', '^^^^Three', 'normal after'].join('\n');
    const barcode = [
        'Code 128',
        '{c:KQ-0042-R80; o:code128,2,72,hri}',
        'EAN-13',
        '{c:490123456789; o:ean,3,60,hri}',
    ].join('\n');
    // Data for which both encoders choose the same mask pattern (the choice
    // is the encoder's freedom; other data may differ there and be correct).
    const code = ['Two-dimensional code', '{c:https://example.com/r?id=12345; o:qrcode,5,m}', 'below'].join('\n');
    const picture = ['Image', `{i:${image}}`, '|left', `{i:${image}; a:left}`].join('\n');
    const cut = ['First receipt', 'line two', '=', 'Second receipt', '"after the cut"'].join('\n');
    return [
        { name: 'text styles', doc: styles },
        { name: 'alignment and rules', doc: alignment },
        { name: 'wide characters', doc: wide },
        { name: 'barcodes', doc: barcode },
        { name: 'two-dimensional code', doc: code, nativeCode: true },
        { name: 'image', doc: picture },
        { name: 'cut in the middle', doc: cut },
        {
            name: 'negative: a missing line',
            doc: styles,
            printed: styles.replace('Plain text 0123456789', '~'),
            mustFail: true,
        },
        {
            name: 'negative: wrong alignment',
            doc: alignment,
            printed: alignment.replace('Right aligned|', '|Right aligned'),
            mustFail: true,
        },
        {
            name: 'negative: a missing cut',
            doc: cut,
            printed: cut.replace('\n=\n', '\n'),
            mustFail: true,
        },
    ];
}

module.exports = { rows };
