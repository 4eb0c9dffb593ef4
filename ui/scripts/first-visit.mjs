// What a first visit to the counter downloads from a build: the start page's script (which holds
// the sign-in page), the counter's files, everything those import, and the fonts the style sheet
// names.
// The build check holds it to the goals below and `make bench` prints it.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fontFilesOf } from './web-fonts.mjs';

/** Script, gzip-compressed, that a first visit to the counter (through the sign-in) may download. */
export const SCRIPT_GOAL = 180_000;
/** Fonts that the counter may fetch: every face the style sheet declares. */
export const FONT_GOAL = 120_000;

/** The subsystems whose screens that visit opens besides the start script's: the counter. */
export const FIRST_VISIT_SCREENS = ['selling'];

export const screensPattern = (subsystem) => new RegExp(`^assets/${subsystem}-screens-[A-Za-z0-9_-]+\\.js$`);

/** The files a built script loads before it runs ("./x.js" → "assets/x.js"). */
export function staticImports(source) {
  const names = [...source.matchAll(/\b(?:from|import)\s*["']\.\/([^"'/]+\.js)["']/g)].map((match) => match[1]);
  return [...new Set(names)].map((name) => `assets/${name}`);
}

/** The start page's module script and style sheet, as "assets/…". */
export function startPageFiles(html) {
  return {
    script: /<script\b[^>]*\bsrc="\/(assets\/[^"]+\.js)"/.exec(html)?.[1],
    styleSheet: /<link\b[^>]*rel="stylesheet"[^>]*\bhref="\/(assets\/[^"]+\.css)"/.exec(html)?.[1],
  };
}

const gzipSize = (bytes) => gzipSync(bytes, { level: 9 }).length;

/**
 * The first visit of `dist` (a list of its files, "assets/x.js"): each script with its size and
 * gzip size, each font with its size, the totals, and what it names but the build lacks.
 */
export function firstVisit(dist, files) {
  const has = new Set(files);
  const read = (file) => readFileSync(join(dist, file));
  const missing = [];
  const { script, styleSheet } = has.has('index.html') ? startPageFiles(read('index.html').toString('utf8')) : {};

  const starts = [
    script,
    ...FIRST_VISIT_SCREENS.map((subsystem) => files.find((f) => screensPattern(subsystem).test(f))),
  ];
  const scripts = [];
  const seen = new Set();
  const queue = [];
  for (const start of starts) {
    if (!start || !has.has(start)) missing.push(start ?? 'a script of the first visit');
    else queue.push(start);
  }
  while (queue.length > 0) {
    const file = queue.shift();
    if (seen.has(file)) continue;
    seen.add(file);
    if (!has.has(file)) {
      missing.push(file);
      continue;
    }
    const bytes = read(file);
    scripts.push({ file, bytes: bytes.length, gzip: gzipSize(bytes) });
    queue.push(...staticImports(bytes.toString('utf8')));
  }

  const fonts = [];
  if (styleSheet && has.has(styleSheet)) {
    for (const name of new Set(fontFilesOf(read(styleSheet).toString('utf8')))) {
      const file = `fonts/${name}`;
      if (has.has(file)) fonts.push({ file, bytes: read(file).length });
      else missing.push(file);
    }
  } else {
    missing.push(styleSheet ?? 'the style sheet');
  }

  return {
    scripts,
    fonts,
    missing,
    scriptGzip: scripts.reduce((sum, entry) => sum + entry.gzip, 0),
    fontBytes: fonts.reduce((sum, entry) => sum + entry.bytes, 0),
  };
}

export const kB = (bytes) => `${(bytes / 1000).toFixed(1)} kB`;
