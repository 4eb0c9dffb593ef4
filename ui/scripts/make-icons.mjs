#!/usr/bin/env node
// Draws the Quelmora mark (a white "Q" on a rounded square in the theme colour) and the horizontal
// logos, and writes them as PNG and ICO files into ui/static/public. Everything is drawn from
// shapes, so the same script always gives the same pictures and needs nothing but node itself.
//
//   node scripts/make-icons.mjs          writes the files
//   node scripts/make-icons.mjs --check  fails when a committed file no longer matches the drawing

import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync, inflateSync } from 'node:zlib';

const OUT_DIR = resolve(dirname(fileURLToPath(import.meta.url)), '../static/public');

const THEME = [0x0f, 0x76, 0x6e];
const WHITE = [0xff, 0xff, 0xff];
const INK = [0x1c, 0x19, 0x17];
const PAPER = [0xfa, 0xfa, 0xf8];

// ---- Signed distances (negative inside), in whatever unit the points are given ----

function length(x, y) {
  return Math.hypot(x, y);
}

function roundedBox(px, py, cx, cy, hw, hh, r) {
  const qx = Math.abs(px - cx) - hw + r;
  const qy = Math.abs(py - cy) - hh + r;
  return length(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
}

function box(px, py, x0, y0, x1, y1) {
  return roundedBox(px, py, (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, 0);
}

function ring(px, py, cx, cy, radius, halfStroke) {
  return Math.abs(length(px - cx, py - cy) - radius) - halfStroke;
}

function capsule(px, py, x0, y0, x1, y1, r) {
  const dx = x1 - x0;
  const dy = y1 - y0;
  const t = Math.max(0, Math.min(1, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)));
  return length(px - x0 - t * dx, py - y0 - t * dy) - r;
}

const union = (...d) => Math.min(...d);
const intersect = (...d) => Math.max(...d);
const subtract = (d, cut) => Math.max(d, -cut);

// ---- The mark, in a unit square ----

function markBackground(x, y, fullBleed) {
  return fullBleed ? -1 : roundedBox(x, y, 0.5, 0.5, 0.5, 0.5, 0.22);
}

function markLetter(x, y, scale) {
  // Scaling about the centre keeps the letter inside a maskable icon's safe circle.
  const u = 0.5 + (x - 0.5) / scale;
  const v = 0.5 + (y - 0.5) / scale;
  const d = union(ring(u, v, 0.5, 0.48, 0.22, 0.058), capsule(u, v, 0.55, 0.6, 0.79, 0.78, 0.058));
  return d * scale;
}

function coverage(distancePx) {
  return Math.max(0, Math.min(1, 0.5 - distancePx));
}

/** RGBA pixels of the mark at `size` pixels. */
function drawMark(size, { fullBleed = false, letterScale = 1 } = {}) {
  const pixels = new Uint8Array(size * size * 4);
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      const x = (px + 0.5) / size;
      const y = (py + 0.5) / size;
      const background = coverage(markBackground(x, y, fullBleed) * size);
      const letter = Math.min(background, coverage(markLetter(x, y, letterScale) * size));
      const i = (py * size + px) * 4;
      for (let c = 0; c < 3; c++) {
        pixels[i + c] = Math.round(THEME[c] * (1 - letter) + WHITE[c] * letter);
      }
      pixels[i + 3] = Math.round(background * 255);
    }
  }
  return { width: size, height: size, pixels };
}

// ---- The wordmark "Quelmora": block letters in units of the x-height, top of x-height at 0,
// baseline at 1, stroke 0.2 ----

const STROKE = 0.2;
const H = STROKE / 2;

const GLYPHS = {
  Q: {
    width: 1.4,
    distance: (x, y) => union(ring(x, y, 0.7, 0.3, 0.6, H), capsule(x, y, 0.85, 0.55, 1.38, 1.0, H)),
  },
  u: {
    width: 0.9,
    distance: (x, y) =>
      union(
        box(x, y, 0, 0, STROKE, 0.55),
        intersect(ring(x, y, 0.45, 0.55, 0.35, H), 0.55 - y),
        box(x, y, 0.7, 0, 0.9, 1),
      ),
  },
  e: {
    width: 0.95,
    distance: (x, y) => {
      const bowl = subtract(ring(x, y, 0.475, 0.5, 0.375, H), box(x, y, 0.5, 0.56, 1, 0.8));
      return union(bowl, box(x, y, 0.05, 0.42, 0.9, 0.58));
    },
  },
  l: { width: STROKE, distance: (x, y) => box(x, y, 0, -0.45, STROKE, 1) },
  m: {
    width: 1.5,
    distance: (x, y) =>
      union(
        box(x, y, 0, 0, STROKE, 1),
        intersect(ring(x, y, 0.425, 0.4, 0.325, H), y - 0.4),
        box(x, y, 0.65, 0.4, 0.85, 1),
        intersect(ring(x, y, 1.075, 0.4, 0.325, H), y - 0.4),
        box(x, y, 1.3, 0.4, 1.5, 1),
      ),
  },
  o: { width: 0.95, distance: (x, y) => ring(x, y, 0.475, 0.5, 0.375, H) },
  r: {
    width: 0.72,
    distance: (x, y) =>
      union(box(x, y, 0, 0, STROKE, 1), intersect(ring(x, y, 0.52, 0.45, 0.35, H), y - 0.45, 0.1 - x, x - 0.72)),
  },
  a: {
    width: 0.95,
    distance: (x, y) => union(ring(x, y, 0.425, 0.5, 0.325, H), box(x, y, 0.75, 0, 0.95, 1)),
  },
};

const WORD = 'Quelmora';
const LETTER_GAP = 0.2;

function wordDistance(x, y) {
  let left = 0;
  let d = Number.POSITIVE_INFINITY;
  for (const char of WORD) {
    const glyph = GLYPHS[char];
    if (x > left - 1 && x < left + glyph.width + 1) d = Math.min(d, glyph.distance(x - left, y));
    left += glyph.width + LETTER_GAP;
  }
  return d;
}

function wordWidth() {
  let width = -LETTER_GAP;
  for (const char of WORD) width += GLYPHS[char].width + LETTER_GAP;
  return width;
}

/** The mark followed by the wordmark, on a transparent background. */
function drawHorizontalLogo(ink) {
  const width = 600;
  const height = 160;
  const markSize = 120;
  const markLeft = 20;
  const markTop = (height - markSize) / 2;
  const textLeft = markLeft + markSize + 28;
  const unit = (width - textLeft - 20) / wordWidth();
  // Cap height is 1.45 units (0.45 above the x-height); centre it on the mark.
  const capTop = (height - 1.45 * unit) / 2;
  const xHeightTop = capTop + 0.45 * unit;

  const mark = drawMark(markSize);
  const pixels = new Uint8Array(width * height * 4);
  for (let py = 0; py < height; py++) {
    for (let px = 0; px < width; px++) {
      const i = (py * width + px) * 4;
      const mx = px - markLeft;
      const my = py - markTop;
      if (mx >= 0 && mx < markSize && my >= 0 && my < markSize) {
        pixels.set(mark.pixels.subarray((my * markSize + mx) * 4, (my * markSize + mx) * 4 + 4), i);
        continue;
      }
      if (px < textLeft - unit) continue;
      const x = (px + 0.5 - textLeft) / unit;
      const y = (py + 0.5 - xHeightTop) / unit;
      const alpha = coverage(wordDistance(x, y) * unit);
      if (alpha === 0) continue;
      pixels.set([...ink, Math.round(alpha * 255)], i);
    }
  }
  return { width, height, pixels };
}

// ---- PNG and ICO files ----

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function encodePng({ width, height, pixels }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8-bit RGBA, no interlace
  const raw = Buffer.alloc(height * (width * 4 + 1));
  for (let y = 0; y < height; y++) {
    raw[y * (width * 4 + 1)] = 0; // no filter
    Buffer.from(pixels.buffer, pixels.byteOffset + y * width * 4, width * 4).copy(raw, y * (width * 4 + 1) + 1);
  }
  return Buffer.concat([
    PNG_SIGNATURE,
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** Width, height and RGBA pixels of a PNG this script wrote (8-bit RGBA, unfiltered rows). */
export function decodePng(file) {
  if (!file.subarray(0, 8).equals(PNG_SIGNATURE)) throw new Error('not a PNG file');
  let offset = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (offset < file.length) {
    const size = file.readUInt32BE(offset);
    const type = file.toString('ascii', offset + 4, offset + 8);
    const body = file.subarray(offset + 8, offset + 8 + size);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 6) throw new Error('expected 8-bit RGBA');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + size;
  }
  const raw = inflateSync(Buffer.concat(data));
  const pixels = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    const row = y * (width * 4 + 1);
    if (raw[row] !== 0) throw new Error('expected unfiltered rows');
    pixels.set(raw.subarray(row + 1, row + 1 + width * 4), y * width * 4);
  }
  return { width, height, pixels };
}

function encodeIco(images) {
  const header = Buffer.alloc(6 + images.length * 16);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2); // icon
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  const pngs = images.map(encodePng);
  images.forEach((image, n) => {
    const entry = 6 + n * 16;
    header[entry] = image.width >= 256 ? 0 : image.width;
    header[entry + 1] = image.height >= 256 ? 0 : image.height;
    header.writeUInt16LE(1, entry + 4); // colour planes
    header.writeUInt16LE(32, entry + 6); // bits per pixel
    header.writeUInt32LE(pngs[n].length, entry + 8);
    header.writeUInt32LE(offset, entry + 12);
    offset += pngs[n].length;
  });
  return Buffer.concat([header, ...pngs]);
}

/** The images held in an ICO file, in order. */
export function decodeIco(file) {
  const count = file.readUInt16LE(4);
  const images = [];
  for (let n = 0; n < count; n++) {
    const entry = 6 + n * 16;
    const size = file.readUInt32LE(entry + 8);
    const offset = file.readUInt32LE(entry + 12);
    images.push(decodePng(file.subarray(offset, offset + size)));
  }
  return images;
}

// ---- The files ----

/** Every icon file: its name, the drawn images, and how they are stored. */
export function drawAll() {
  const maskable = { fullBleed: true, letterScale: 0.8 };
  return [
    { name: 'favicon.ico', kind: 'ico', images: [16, 32, 48].map((size) => drawMark(size)) },
    { name: 'apple-touch-icon.png', kind: 'png', images: [drawMark(180, { fullBleed: true, letterScale: 0.85 })] },
    { name: 'icon-192.png', kind: 'png', images: [drawMark(192)] },
    { name: 'icon-512.png', kind: 'png', images: [drawMark(512)] },
    { name: 'icon-maskable-512.png', kind: 'png', images: [drawMark(512, maskable)] },
    { name: 'logo-mark.png', kind: 'png', images: [drawMark(256)] },
    { name: 'logo-horizontal.png', kind: 'png', images: [drawHorizontalLogo(INK)] },
    { name: 'logo-horizontal-dark.png', kind: 'png', images: [drawHorizontalLogo(PAPER)] },
  ];
}

function encode(file) {
  return file.kind === 'ico' ? encodeIco(file.images) : encodePng(file.images[0]);
}

function decode(kind, bytes) {
  return kind === 'ico' ? decodeIco(bytes) : [decodePng(bytes)];
}

function samePictures(a, b) {
  return (
    a.length === b.length &&
    a.every(
      (image, n) =>
        image.width === b[n].width &&
        image.height === b[n].height &&
        Buffer.from(image.pixels).equals(Buffer.from(b[n].pixels)),
    )
  );
}

function main() {
  const check = process.argv.includes('--check');
  const stale = [];
  for (const file of drawAll()) {
    const path = resolve(OUT_DIR, file.name);
    if (check) {
      // Pixels are compared rather than bytes: another zlib may compress the same picture differently.
      if (!existsSync(path) || !samePictures(decode(file.kind, readFileSync(path)), file.images)) stale.push(file.name);
    } else {
      writeFileSync(path, encode(file));
      console.log(`wrote ${file.name}`);
    }
  }
  if (stale.length > 0) {
    console.error(`icons out of date: ${stale.join(', ')}; run node scripts/make-icons.mjs`);
    process.exit(1);
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
