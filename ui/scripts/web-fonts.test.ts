import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { fontFilesOf, keptInWebFonts, MANROPE_DIR, makeWebFont } from './web-fonts.mjs';

const UI_DIR = resolve(import.meta.dirname, '..');
const TOKENS = readFileSync(join(UI_DIR, 'static/tokens.css'), 'utf8');

/** The interface's own files (not tests, not dependencies, not the build), by extension. */
function sourceFiles(extensions: string[], dir = UI_DIR): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return ['node_modules', 'dist'].includes(entry.name) ? [] : sourceFiles(extensions, path);
    if (/\.test\.tsx?$/.test(entry.name)) return [];
    return extensions.some((extension) => entry.name.endsWith(extension)) ? [path] : [];
  });
}

const KEYWORD_WEIGHTS: Record<string, number> = { normal: 400, bold: 700 };

/** Every weight a style sheet sets, plus the body's 400 and the 700 of <strong> and headings. */
function weightsInUse(): Set<number> {
  const weights = new Set([400, 700]);
  for (const file of sourceFiles(['.css'])) {
    const css = readFileSync(file, 'utf8').replace(/@font-face\s*\{[^}]*\}/g, '');
    for (const [, value] of css.matchAll(/font-weight:\s*([a-z0-9]+)/g)) {
      const weight = KEYWORD_WEIGHTS[value] ?? Number(value);
      if (Number.isInteger(weight)) weights.add(weight);
    }
  }
  return weights;
}

function declaredWeights(): Map<number, string> {
  const faces = [...TOKENS.matchAll(/@font-face\s*\{([^}]*)\}/g)].map((match) => match[1]);
  return new Map(
    faces.map((face) => [Number(/font-weight:\s*(\d+)/.exec(face)?.[1]), fontFilesOf(face)[0]] as [number, string]),
  );
}

let work: string | undefined;
afterAll(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

/** The characters a font maps, read with fonttools' ttx. */
function mappedCharacters(font: string, dump: string): Set<number> {
  execFileSync('ttx', ['-q', '-t', 'cmap', '-o', dump, font]);
  return new Set([...readFileSync(dump, 'utf8').matchAll(/<map code="0x([0-9a-f]+)"/g)].map((m) => parseInt(m[1], 16)));
}

describe('web fonts', () => {
  it('are declared for exactly the weights the style sheets use, one WOFF2 each', () => {
    const declared = declaredWeights();
    expect([...declared.keys()].sort()).toEqual([...weightsInUse()].sort());
    const names: Record<number, string> = {
      400: 'Regular',
      500: 'Medium',
      600: 'SemiBold',
      700: 'Bold',
      800: 'ExtraBold',
    };
    for (const [weight, file] of declared) expect(file).toBe(`Manrope-${names[weight]}.woff2`);
    expect(TOKENS).not.toMatch(/\.ttf|truetype/);
  });

  it('finds the font files of a style sheet, quoted or not', () => {
    const css =
      '@font-face{src:url(/fonts/Manrope-Bold.woff2)format("woff2")}' +
      "@font-face{src:url('/fonts/A.woff2')}b{background:url(/logo-mark.png)}" +
      '@font-face{src:url( "/fonts/Manrope-Regular.woff2" )}';
    expect(fontFilesOf(css)).toEqual(['Manrope-Bold.woff2', 'A.woff2', 'Manrope-Regular.woff2']);
  });

  it.each([
    [0x41, true],
    [0xf1, true],
    [0xbf, true],
    [0x2026, true],
    [0x2192, true],
    [0x2264, true],
    [0x20ac, true],
    [0x0107, false],
    [0x0416, false],
    [0x2713, false],
  ])('keeps U+%s: %s', (codePoint, kept) => {
    expect(keptInWebFonts(codePoint)).toBe(kept);
  });

  it('keep every character of the interface that Manrope draws, at a fraction of the TTF', async () => {
    work = mkdtempSync(join(tmpdir(), 'quelmora-webfont-test-'));
    const target = join(work, 'Manrope-Regular.woff2');
    await makeWebFont(MANROPE_DIR, target);

    const bytes = readFileSync(target);
    expect(bytes.subarray(0, 4).toString('latin1')).toBe('wOF2');
    expect(bytes.length).toBeLessThan(statSync(join(MANROPE_DIR, 'Manrope-Regular.ttf')).size / 4);

    execFileSync('woff2_decompress', [target]);
    const kept = mappedCharacters(join(work, 'Manrope-Regular.ttf'), join(work, 'kept.ttx'));
    const original = mappedCharacters(join(MANROPE_DIR, 'Manrope-Regular.ttf'), join(work, 'original.ttx'));
    const texts = sourceFiles(['.ts', '.tsx', '.css', '.html'])
      .map((file) => readFileSync(file, 'utf8'))
      .join('');
    const wanted = new Set([...texts].map((character) => character.codePointAt(0) ?? 0));
    for (let c = 0x20; c < 0x7f; c++) wanted.add(c);
    const lost = [...wanted].filter((c) => original.has(c) && !kept.has(c)).map((c) => String.fromCodePoint(c));
    expect(lost).toEqual([]);
    // Nothing outside the kept characters rides along.
    expect([...kept].filter((c) => !keptInWebFonts(c))).toEqual([]);
  }, 30_000);
});
