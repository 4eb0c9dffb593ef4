// The web fonts of the build: Debian's Manrope TTFs cut down to the characters a Spanish-speaking
// shop writes (fonttools' pyftsubset) and packed as WOFF2 (woff2's woff2_compress). A character
// outside the set is drawn by the next font of the family list, so nothing is ever lost, and each
// weight weighs a fifth of the TTF.

import { execFile } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const MANROPE_DIR = process.env.QUELMORA_MANROPE_DIR ?? '/usr/share/fonts/truetype/manrope';

/**
 * Basic Latin and Latin-1 (every Spanish letter, ¿, ¡, º, ª, ×, ±, ·), typographic punctuation (…,
 * —, quotes, bullets), the euro and trade marks, arrows, the minus sign and the comparison signs.
 */
export const WEB_FONT_CHARACTERS = [
  'U+0000-00FF',
  'U+0131',
  'U+0152-0153',
  'U+02BB-02BC',
  'U+02C6',
  'U+02DA',
  'U+02DC',
  'U+2000-206F',
  'U+2074',
  'U+20AC',
  'U+2122',
  'U+2190-2199',
  'U+2212',
  'U+2215',
  'U+2260-2265',
  'U+FEFF',
  'U+FFFD',
];

/** Whether `codePoint` is one of the characters the web fonts keep. */
export function keptInWebFonts(codePoint) {
  return WEB_FONT_CHARACTERS.some((range) => {
    const [low, high = low] = range
      .slice(2)
      .split('-')
      .map((hex) => Number.parseInt(hex, 16));
    return codePoint >= low && codePoint <= high;
  });
}

/** The font files a style sheet's @font-face rules fetch from "/fonts/", in order of appearance. */
export function fontFilesOf(css) {
  return [...css.matchAll(/url\(\s*["']?\/fonts\/([A-Za-z0-9_.-]+)["']?\s*\)/g)].map((match) => match[1]);
}

async function tool(command, args, debianPackage) {
  try {
    await run(command, args);
  } catch (error) {
    const code = error.code;
    if (code === 'ENOENT') throw new Error(`${command} not found: install the Debian package ${debianPackage}`);
    throw error;
  }
}

/**
 * Writes `target` ("…/Manrope-Bold.woff2") from the TTF of the same name in `sourceDir`: the kept
 * characters with their layout features (tabular figures included, for amounts in columns).
 */
export async function makeWebFont(sourceDir, target) {
  const name = target.replace(/^.*[\\/]/, '').replace(/\.woff2$/, '');
  const source = join(sourceDir, `${name}.ttf`);
  if (!existsSync(source)) throw new Error(`${source} not found: install the Debian package fonts-manrope`);
  const work = mkdtempSync(join(tmpdir(), 'quelmora-font-'));
  try {
    const subset = join(work, `${name}.ttf`);
    await tool(
      'pyftsubset',
      [source, `--unicodes=${WEB_FONT_CHARACTERS.join(',')}`, '--layout-features+=tnum', `--output-file=${subset}`],
      'fonttools',
    );
    // woff2_compress writes its output beside its input.
    await tool('woff2_compress', [subset], 'woff2');
    copyFileSync(join(work, `${name}.woff2`), target);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
