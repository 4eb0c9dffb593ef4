import { spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

const SCRIPT = resolve(import.meta.dirname, 'check-dist.mjs');
const PUBLIC_DIR = resolve(import.meta.dirname, '../static/public');
const WEIGHTS = ['Regular', 'Medium', 'SemiBold', 'Bold', 'ExtraBold'];
const SCREENS = ['auth', 'authorization', 'pages', 'security', 'selling', 'printing', 'cash', 'catalogue', 'settings'];
const FONT_FACES = WEIGHTS.map((weight) => `@font-face{src:url(/fonts/Manrope-${weight}.woff2)format("woff2")}`).join(
  '',
);

const START_PAGE = `<!doctype html>
<html lang="es-CL">
  <head>
    <title>Quelmora</title>
    <meta name="description" content="Quelmora — sistema operativo para tu tienda. Vende, cobra, controla stock y emite boletas desde un solo lugar." />
    <meta name="theme-color" content="#0F766E" />
    <link rel="icon" href="/favicon.ico" />
    <link rel="manifest" href="/manifest.webmanifest" />
    <link rel="apple-touch-icon" href="/apple-touch-icon.png" />
    <meta name="apple-mobile-web-app-title" content="Quelmora" />
    <script type="module" crossorigin src="/assets/index-Ab12_x-Y.js"></script>
    <link rel="stylesheet" crossorigin href="/assets/style-Cd34.css">
  </head>
  <body style="background: #FAFAF8"><div id="root"></div></body>
</html>`;

let dist: string;

/** A build laid out as the host expects, with small stand-in contents. */
function makeDist(): string {
  dist = mkdtempSync(join(tmpdir(), 'quelmora-dist-'));
  cpSync(PUBLIC_DIR, dist, { recursive: true });
  mkdirSync(join(dist, 'fonts'));
  const woff2 = Buffer.from('wOF2\u0000\u0001\u0000\u0000', 'latin1');
  for (const weight of WEIGHTS) writeFileSync(join(dist, `fonts/Manrope-${weight}.woff2`), woff2);
  mkdirSync(join(dist, 'assets'));
  writeFileSync(join(dist, 'index.html'), START_PAGE);
  const screens = SCREENS.map((name) => `assets/${name}-screens-S${name.length}x.js`);
  writeFileSync(
    join(dist, 'assets/index-Ab12_x-Y.js'),
    `const d=${JSON.stringify(['assets/app-Zz9.js', ...screens])};import("./app-Zz9.js");`,
  );
  writeFileSync(join(dist, 'assets/style-Cd34.css'), `${FONT_FACES}body{margin:0}`);
  writeFileSync(join(dist, 'assets/command-Q1.js'), 'async function e(){}export{e as invoke};');
  for (const name of ['app', 'opener', 'updates', 'process']) {
    const file = name === 'app' ? 'app-Zz9.js' : `${name}-Q1.js`;
    writeFileSync(join(dist, 'assets', file), `import{invoke as e}from"./command-Q1.js";export{e as ${name}};`);
  }
  for (const file of screens) {
    writeFileSync(join(dist, file), 'import{a}from"./index-Ab12_x-Y.js";import{r}from"./rut-R7.js";export{a,r};');
  }
  writeFileSync(join(dist, 'assets/rut-R7.js'), 'import{a}from"./index-Ab12_x-Y.js";export const r=a;');
  return dist;
}

function check(dir: string) {
  return spawnSync(process.execPath, [SCRIPT, dir], { encoding: 'utf8' });
}

afterEach(() => {
  if (dist) rmSync(dist, { recursive: true, force: true });
});

describe('check-dist', () => {
  it('accepts the 33 files the host embeds, and says what a first visit to the counter downloads', () => {
    const run = check(makeDist());
    expect(run.stderr).toBe('');
    expect(run.status).toBe(0);
    expect(run.stdout).toContain('33 files');
    expect(run.stdout).toMatch(/downloads \d+\.\d kB of script \(gzip, goal 180\.0 kB\) and 0\.0 kB of fonts/);
  });

  it.each([
    [
      'an extra chunk',
      (d: string) => writeFileSync(join(d, 'assets/vendor-X1.js'), 'export{}'),
      'unexpected file assets/vendor-X1.js',
    ],
    [
      'a missing font',
      (d: string) => unlinkSync(join(d, 'fonts/Manrope-Bold.woff2')),
      'missing fonts/Manrope-Bold.woff2',
    ],
    [
      'a TrueType font in place of a WOFF2',
      (d: string) => writeFileSync(join(d, 'fonts/Manrope-Bold.woff2'), Buffer.from([0x00, 0x01, 0x00, 0x00, 0x00])),
      'fonts/Manrope-Bold.woff2 is not a WOFF2 font',
    ],
    [
      'a weight that the style sheet never uses',
      (d: string) =>
        writeFileSync(join(d, 'assets/style-Cd34.css'), FONT_FACES.replace(/@font-face[^}]*Medium[^}]*\}/, '')),
      'the style sheet never uses fonts/Manrope-Medium.woff2',
    ],
    [
      'a style sheet asking for a font the build lacks',
      (d: string) =>
        writeFileSync(join(d, 'assets/style-Cd34.css'), `${FONT_FACES}@font-face{src:url("/fonts/Manrope-Light.ttf")}`),
      'the style sheet asks for fonts/Manrope-Light.ttf, which the build does not hold',
    ],
    [
      'an extra font',
      (d: string) => writeFileSync(join(d, 'fonts/Manrope-Light.woff2'), 'wOF2'),
      'unexpected file fonts/Manrope-Light.woff2',
    ],
    [
      'a missing screens file',
      (d: string) => unlinkSync(join(d, 'assets/selling-screens-S7x.js')),
      'expected one selling screens file, found 0',
    ],
    [
      'a screens file that the main script never loads',
      (d: string) => writeFileSync(join(d, 'assets/index-Ab12_x-Y.js'), 'import("./app-Zz9.js");'),
      'the main script never loads assets/cash-screens-S4x.js',
    ],
    [
      'shared code split too finely',
      (d: string) => {
        const parts = Array.from({ length: 2 * SCREENS.length }, (_, i) => `p${i}-H${i}.js`);
        for (const part of parts) writeFileSync(join(d, 'assets', part), 'export{}');
        writeFileSync(join(d, 'assets/pages-screens-S5x.js'), parts.map((part) => `import"./${part}";`).join(''));
      },
      `${2 * SCREENS.length + 1} files of shared code, more than ${2 * SCREENS.length}`,
    ],
    [
      'a first visit to the counter over its script goal',
      // Random bytes do not compress: the counter's file alone is past the goal.
      (d: string) => writeFileSync(join(d, 'assets/selling-screens-S7x.js'), randomBytes(190_000).toString('base64')),
      'a first visit to the counter downloads',
    ],
    [
      'shared code of the counter over the script goal',
      (d: string) => writeFileSync(join(d, 'assets/rut-R7.js'), randomBytes(185_000).toString('base64')),
      'of script (gzip), more than 180.0 kB',
    ],
    [
      'fonts over their goal',
      (d: string) => {
        for (const weight of WEIGHTS) {
          writeFileSync(
            join(d, `fonts/Manrope-${weight}.woff2`),
            Buffer.concat([Buffer.from('wOF2'), randomBytes(25_000)]),
          );
        }
      },
      "the counter's fonts weigh 125.0 kB, more than 120.0 kB",
    ],
    [
      'a missing host module',
      (d: string) => unlinkSync(join(d, 'assets/updates-Q1.js')),
      'expected one updates module, found 0',
    ],
    [
      'a host module that leans on the main script',
      (d: string) => writeFileSync(join(d, 'assets/opener-Q1.js'), 'import{a}from"./index-Ab12_x-Y.js";export{a};'),
      'must stand on its own but imports index-Ab12_x-Y.js',
    ],
    [
      'a style sheet loaded without cross-origin mode',
      (d: string) =>
        writeFileSync(join(d, 'index.html'), START_PAGE.replace('rel="stylesheet" crossorigin', 'rel="stylesheet"')),
      'exactly one style sheet',
    ],
    [
      'a second script on the start page',
      (d: string) =>
        writeFileSync(join(d, 'index.html'), START_PAGE.replace('</head>', '<script src="/x.js"></script></head>')),
      'exactly one module script',
    ],
    [
      'a manifest that names the application differently',
      (d: string) => {
        const manifest = JSON.parse(readFileSync(join(d, 'manifest.webmanifest'), 'utf8'));
        writeFileSync(join(d, 'manifest.webmanifest'), JSON.stringify({ ...manifest, short_name: 'QM' }));
      },
      'manifest.webmanifest differs',
    ],
  ])('refuses %s', (_name, spoil, message) => {
    const dir = makeDist();
    spoil(dir);
    const run = check(dir);
    expect(run.status).toBe(1);
    expect(run.stderr).toContain(message);
  });
});
