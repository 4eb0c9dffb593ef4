import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { decodeIco, decodePng, type Picture } from './make-icons.mjs';

const PUBLIC_DIR = resolve(import.meta.dirname, '../static/public');
const read = (name: string) => readFileSync(resolve(PUBLIC_DIR, name));

function pixel(picture: Picture, x: number, y: number): number[] {
  const i = (y * picture.width + x) * 4;
  return Array.from(picture.pixels.subarray(i, i + 4));
}

const THEME = [0x0f, 0x76, 0x6e, 255];
const WHITE = [255, 255, 255, 255];

describe('icons', () => {
  it('are the committed drawing of the mark', () => {
    const run = spawnSync(process.execPath, [resolve(import.meta.dirname, 'make-icons.mjs'), '--check'], {
      encoding: 'utf8',
    });
    expect(run.stderr).toBe('');
    expect(run.status).toBe(0);
  });

  it.each([
    ['apple-touch-icon.png', 180, 180],
    ['icon-192.png', 192, 192],
    ['icon-512.png', 512, 512],
    ['icon-maskable-512.png', 512, 512],
    ['logo-mark.png', 256, 256],
    ['logo-horizontal.png', 600, 160],
    ['logo-horizontal-dark.png', 600, 160],
  ])('%s is %ix%i', (name, width, height) => {
    const picture = decodePng(read(name));
    expect([picture.width, picture.height]).toEqual([width, height]);
  });

  it('hold 16, 32 and 48 pixel marks in the favicon', () => {
    expect(decodeIco(read('favicon.ico')).map((p) => [p.width, p.height])).toEqual([
      [16, 16],
      [32, 32],
      [48, 48],
    ]);
  });

  it('draw a white letter on the theme colour, with transparent corners where the square is rounded', () => {
    const icon = decodePng(read('icon-512.png'));
    expect(pixel(icon, 0, 0)[3]).toBe(0);
    expect(pixel(icon, 256, 30)).toEqual(THEME);
    // The letter's bowl crosses the vertical centre line just below the top third.
    expect(pixel(icon, 256, 130)).toEqual(WHITE);
  });

  it('keep the maskable letter inside the safe circle on a full-bleed background', () => {
    const icon = decodePng(read('icon-maskable-512.png'));
    const safeRadius = 0.4 * 512;
    let letterPixels = 0;
    const outside: Array<[number, number]> = [];
    let transparent = 0;
    for (let y = 0; y < 512; y++) {
      for (let x = 0; x < 512; x++) {
        const [r, , , a] = pixel(icon, x, y);
        if (a !== 255) transparent++;
        if (r === THEME[0]) continue;
        letterPixels++;
        if (Math.hypot(x + 0.5 - 256, y + 0.5 - 256) >= safeRadius) outside.push([x, y]);
      }
    }
    expect(transparent).toBe(0);
    expect(outside).toEqual([]);
    expect(letterPixels).toBeGreaterThan(10_000);
  });

  it('write the dark logo with a light wordmark and the light logo with a dark one', () => {
    const light = decodePng(read('logo-horizontal.png'));
    const dark = decodePng(read('logo-horizontal-dark.png'));
    const opaqueInk = (picture: Picture) => {
      for (let x = 200; x < 600; x++) {
        for (let y = 0; y < 160; y++) {
          const p = pixel(picture, x, y);
          if (p[3] === 255) return p.slice(0, 3);
        }
      }
      return undefined;
    };
    expect(opaqueInk(light)).toEqual([0x1c, 0x19, 0x17]);
    expect(opaqueInk(dark)).toEqual([0xfa, 0xfa, 0xf8]);
  });
});
