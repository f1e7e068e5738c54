#!/usr/bin/env node
// The virtual printer against an independent renderer: receiptline turns each
// receipt of rows.js into the printer's commands (its generic thermal-printer
// command set) and into an SVG picture. The commands go to a running virtual
// printer; the SVG is rasterised with librsvg (rsvg-convert); every receipt
// the printer saved is compared with its part of the picture (picture.js).
//
//   compare.js --modules DIR --printer HOST --control HOST:PORT --out DIR
//
// Prints one line per row and "N passed, M failed"; exits 1 when a row that
// must match does not, or a negative row matches.
'use strict';

const fs = require('fs');
const net = require('net');
const path = require('path');
const Module = require('module');
const { execFileSync } = require('child_process');

function options() {
    const o = {};
    const argv = process.argv.slice(2);
    for (let i = 0; i + 1 < argv.length; i += 2) o[argv[i].replace(/^--/, '')] = argv[i + 1];
    for (const key of ['modules', 'printer', 'control', 'out'])
        if (!o[key]) throw new Error(`missing --${key}`);
    return o;
}

const opt = options();
const receiptline = require(path.join(opt.modules, 'receiptline'));
const { PNG } = require(path.join(opt.modules, 'pngjs'));
const picture = require('./picture');
const { rows } = require('./rows');

// receiptline as it runs where its bundled two-dimensional-code generator is
// absent: it then sends the printer's own command for the code (GS ( k)
// instead of a picture of it.
function receiptlineWithoutCodeGenerator() {
    const file = require.resolve(path.join(opt.modules, 'receiptline'));
    const m = new Module(file, module);
    m.filename = file;
    m.paths = Module._nodeModulePaths(path.dirname(file));
    const plain = m.require.bind(m);
    m.require = id => (/qrcode-generator/.test(id) ? undefined : plain(id));
    m._compile(fs.readFileSync(file, 'utf8'), file);
    // Its transform looks for a browser's generator when it has none; give it
    // a browser's global that has none either.
    return {
        transform: (doc, setup) => {
            global.window = {};
            try {
                return m.exports.transform(doc, setup);
            } finally {
                delete global.window;
            }
        },
    };
}

const printerSetup = { cpl: 48, encoding: 'cp437', command: 'generic' };

function control(line) {
    const [host, port] = opt.control.split(':');
    return new Promise((resolve, reject) => {
        const s = net.connect(Number(port), host);
        let buf = '';
        s.setTimeout(5000, () => s.destroy(new Error(`control "${line}": no answer`)));
        s.on('connect', () => s.write(line + '\n'));
        s.on('data', d => {
            buf += d.toString('latin1');
            const eol = buf.indexOf('\n');
            if (eol >= 0) {
                s.end();
                resolve(buf.slice(0, eol).replace(/\r$/, ''));
            }
        });
        s.on('error', reject);
    });
}

// Sends a job and waits for the answer to its closing status request.
function print(bytes) {
    return new Promise((resolve, reject) => {
        const s = net.connect(9100, opt.printer);
        s.setTimeout(10000, () => s.destroy(new Error('the printer did not answer the job')));
        s.on('connect', () => s.write(bytes));
        s.on('data', () => {
            s.end();
            resolve();
        });
        s.on('error', reject);
    });
}

async function receiptsNow() {
    const answer = await control('receipts');
    if (!answer.startsWith('ok')) throw new Error(answer);
    return answer.split(' ').slice(1);
}

// The printer answers the job's closing status request after it has printed
// (and saved) everything before it, so the receipts are all there by then.
// Two things librsvg 2.54 draws differently from the SVG it is given, undone
// here so that the comparison sees receiptline's layout:
// - receiptline stands its text on the line with dominant-baseline
//   "text-after-edge" (the bottom of the font's em box on the line's bottom);
//   librsvg ignores that property and stands the baseline there instead, so
//   every text moves up by the font's descent;
// - a character centred on its position (text-anchor "middle") under a
//   scale that stretches one way only is moved by half its advance times the
//   vertical factor instead of the horizontal one; such characters are
//   anchored at their start, half an advance left of the centre, instead.
// Descent (0.236 em) and advance (0.602 em) are those of DejaVu Sans Mono, the
// monospaced font fontconfig gives librsvg for receiptline's font list here.
const DESCENT_EM = 0.236, ADVANCE_EM = 0.602;

function forRasteriser(svg) {
    const size = Number((svg.match(/font-size="(\d+)"/) || [0, 22])[1]);
    svg = svg.replace(/<text transform="scale\((\d+),(\d+)\)">(.*?)<\/text>/g, (all, sx, sy, body) => {
        if (sx === sy) return all;
        const moved = body.replace(/<tspan x="(\d+)">/g, (t, x) => `<tspan x="${Number(x) - (ADVANCE_EM * size) / 2}">`);
        return `<text transform="scale(${sx},${sy})" text-anchor="start">${moved}</text>`;
    });
    return svg.replace(/<text(?=[ >])/g, `<text dy="-${DESCENT_EM}em"`);
}

function unixPath(windowsPath) {
    return windowsPath.replace(/^[Zz]:/, '').replace(/\\/g, '/');
}

// The picture's receipts: split at the cut marks receiptline draws (a cut
// mark and its line take 24 dots).
function segments(svg, pic) {
    const cuts = [...svg.matchAll(/<g transform="translate\(0,(\d+)\)"><path d="M12,12\.5l/g)].map(m => Number(m[1]));
    const out = [];
    let top = 0;
    for (const y of cuts) {
        out.push(picture.crop(pic, top, y));
        top = y + 24;
    }
    out.push(picture.crop(pic, top, pic.height));
    return out;
}

async function runRow(row, index) {
    const dir = path.join(opt.out, `${String(index + 1).padStart(2, '0')}-${row.name.replace(/[^a-z0-9]+/gi, '-')}`);
    fs.mkdirSync(dir, { recursive: true });
    const svg = receiptline.transform(row.doc, { ...printerSetup, command: 'svg' });
    fs.writeFileSync(path.join(dir, 'expected.svg'), svg);
    fs.writeFileSync(path.join(dir, 'rasterised.svg'), forRasteriser(svg));
    execFileSync('rsvg-convert', ['-b', 'white', '-o', path.join(dir, 'expected.png'), path.join(dir, 'rasterised.svg')]);
    const expected = segments(svg, picture.fromPng(PNG.sync.read(fs.readFileSync(path.join(dir, 'expected.png')))));

    const rl = row.nativeCode ? receiptlineWithoutCodeGenerator() : receiptline;
    const commands = Buffer.from(rl.transform(row.printed || row.doc, printerSetup), 'binary');
    fs.writeFileSync(path.join(dir, 'commands.bin'), commands);
    const cleared = await control('receipts clear');
    if (cleared !== 'ok') throw new Error(cleared);
    await print(commands);
    const numbers = await receiptsNow();

    const problems = [];
    if (numbers.length !== expected.length)
        problems.push(`${numbers.length} receipt(s) printed, ${expected.length} drawn`);
    const details = [];
    for (let i = 0; i < Math.min(numbers.length, expected.length); i++) {
        const file = unixPath((await control(`receipt ${numbers[i]}`)).replace(/^ok /, ''));
        const notes = await control(`receipt ${numbers[i]} notes`);
        if (notes !== 'ok') problems.push(`receipt ${i + 1} notes: ${notes.slice(3)}`);
        fs.copyFileSync(file, path.join(dir, `printed-${i + 1}.png`));
        const got = picture.fromPng(PNG.sync.read(fs.readFileSync(file)));
        const c = picture.compare(got, expected[i]);
        fs.writeFileSync(path.join(dir, `difference-${i + 1}.png`), picture.difference(got, expected[i], PNG));
        details.push(`${got.width}x${got.height}/${expected[i].width}x${expected[i].height} ` +
                     `${(100 * c.share).toFixed(1)}%`);
        if (!c.sizeOk) problems.push(`receipt ${i + 1} size ${got.width}x${got.height}, drawn ${expected[i].width}x${expected[i].height}`);
        else if (!c.match) problems.push(`receipt ${i + 1}: ${(100 * c.share).toFixed(1)}% of the ink unmatched`);
    }
    const matched = problems.length === 0;
    const ok = matched !== Boolean(row.mustFail);
    console.log(`${ok ? 'PASS' : 'FAIL'} ${row.name}: ${matched ? 'matches' : 'differs'} ` +
                `[${details.join(', ')}]${problems.length ? ' - ' + problems.join('; ') : ''}`);
    return ok;
}

(async () => {
    fs.mkdirSync(opt.out, { recursive: true });
    let passed = 0, failed = 0;
    const table = rows(PNG);
    for (let i = 0; i < table.length; i++) {
        let ok = false;
        try {
            ok = await runRow(table[i], i);
        } catch (e) {
            console.log(`FAIL ${table[i].name}: ${e.message}`);
        }
        if (ok) passed++;
        else failed++;
    }
    console.log(`threshold: ${(100 * picture.SHARE_LIMIT).toFixed(0)}% of the ink unmatched within ` +
                `${picture.REACH} dots, sizes within ${picture.SIZE_TOLERANCE} dots; pictures in ${opt.out}`);
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
})();
