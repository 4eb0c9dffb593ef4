import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

const SCRIPT = resolve(import.meta.dirname, 'check-dist.mjs');
const PUBLIC_DIR = resolve(import.meta.dirname, '../static/public');
const WEIGHTS = ['ExtraLight', 'Light', 'Regular', 'Medium', 'SemiBold', 'Bold', 'ExtraBold'];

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
    <link rel="stylesheet" crossorigin href="/assets/index-Cd34.css">
  </head>
  <body style="background: #FAFAF8"><div id="root"></div></body>
</html>`;

let dist: string;

/** A build laid out as the host expects, with small stand-in contents. */
function makeDist(): string {
  dist = mkdtempSync(join(tmpdir(), 'quelmora-dist-'));
  cpSync(PUBLIC_DIR, dist, { recursive: true });
  mkdirSync(join(dist, 'fonts'));
  const ttf = Buffer.from([0x00, 0x01, 0x00, 0x00, 0x00, 0x0a]);
  for (const weight of WEIGHTS) writeFileSync(join(dist, `fonts/Manrope-${weight}.ttf`), ttf);
  mkdirSync(join(dist, 'assets'));
  writeFileSync(join(dist, 'index.html'), START_PAGE);
  writeFileSync(join(dist, 'assets/index-Ab12_x-Y.js'), 'import("./app-Zz9.js");');
  writeFileSync(join(dist, 'assets/index-Cd34.css'), 'body{margin:0}');
  writeFileSync(join(dist, 'assets/command-Q1.js'), 'async function e(){}export{e as invoke};');
  for (const name of ['app', 'opener', 'updates', 'process']) {
    const file = name === 'app' ? 'app-Zz9.js' : `${name}-Q1.js`;
    writeFileSync(join(dist, 'assets', file), `import{invoke as e}from"./command-Q1.js";export{e as ${name}};`);
  }
  return dist;
}

function check(dir: string) {
  return spawnSync(process.execPath, [SCRIPT, dir], { encoding: 'utf8' });
}

afterEach(() => {
  if (dist) rmSync(dist, { recursive: true, force: true });
});

describe('check-dist', () => {
  it('accepts the 25 files the host embeds', () => {
    const run = check(makeDist());
    expect(run.stderr).toBe('');
    expect(run.status).toBe(0);
    expect(run.stdout).toContain('25 files');
  });

  it.each([
    [
      'an extra chunk',
      (d: string) => writeFileSync(join(d, 'assets/vendor-X1.js'), 'export{}'),
      'unexpected file assets/vendor-X1.js',
    ],
    ['a missing font', (d: string) => unlinkSync(join(d, 'fonts/Manrope-Bold.ttf')), 'missing fonts/Manrope-Bold.ttf'],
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
