#!/usr/bin/env node
// Sizes of the user interface build that the desktop host embeds: every file, the gzip size of the
// main script and its style sheet (what a browser downloads on a cold start), and what a first
// visit to the counter downloads (the sign-in's and the counter's scripts, the fonts) against its goals.
//
//   node bench/ui/sizes.mjs [dist folder]

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { FONT_GOAL, firstVisit, kB, SCRIPT_GOAL } from '../../ui/scripts/first-visit.mjs';

const dist = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '../../ui/dist'));

function listFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    return entry.isDirectory() ? listFiles(path) : [path];
  });
}

const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

let files;
try {
  files = listFiles(dist).sort();
} catch (error) {
  console.error(`ui sizes: cannot read ${dist} (${error.message}); build the user interface first`);
  process.exit(1);
}

const rows = files.map((path) => ({ name: relative(dist, path).split(sep).join('/'), bytes: statSync(path).size }));
const width = Math.max(...rows.map((row) => row.name.length));
console.log(`ui build: ${dist}`);
for (const row of rows)
  console.log(`  ${row.name.padEnd(width)}  ${String(row.bytes).padStart(9)} B  ${kib(row.bytes).padStart(10)}`);
const total = rows.reduce((sum, row) => sum + row.bytes, 0);
console.log(
  `  ${'total'.padEnd(width)}  ${String(total).padStart(9)} B  ${kib(total).padStart(10)}  (${rows.length} files)`,
);

for (const [label, pattern] of [
  ['main script', /^assets\/index-[A-Za-z0-9_-]+\.js$/],
  ['style sheet', /^assets\/style-[A-Za-z0-9_-]+\.css$/],
]) {
  const row = rows.find((candidate) => pattern.test(candidate.name));
  if (!row) {
    console.log(`ui ${label}: not found`);
    continue;
  }
  const gzipped = gzipSync(readFileSync(join(dist, row.name)), { level: 9 }).length;
  console.log(`ui ${label} gzip: ${gzipped} B (${kib(gzipped)}) from ${row.bytes} B, ${row.name}`);
}

// A first visit to the counter: the start page, the sign-in, then the counter.
const visit = firstVisit(
  dist,
  rows.map((row) => row.name),
);
for (const file of visit.missing) console.log(`ui first visit: ${file} is missing from the build`);
const within = (size, goal) => (size <= goal ? 'within the goal' : 'OVER THE GOAL');
console.log('ui first visit to the counter (sign-in, then the counter):');
for (const entry of visit.scripts) {
  console.log(`  ${entry.file.padEnd(width)}  ${String(entry.gzip).padStart(9)} B gzip  from ${entry.bytes} B`);
}
console.log(
  `ui first-visit script gzip: ${visit.scriptGzip} B (${kB(visit.scriptGzip)}), goal <= ${kB(SCRIPT_GOAL)}: ` +
    within(visit.scriptGzip, SCRIPT_GOAL),
);
for (const entry of visit.fonts) console.log(`  ${entry.file.padEnd(width)}  ${String(entry.bytes).padStart(9)} B`);
console.log(
  `ui counter fonts (every face of the style sheet): ${visit.fontBytes} B (${kB(visit.fontBytes)}), ` +
    `goal <= ${kB(FONT_GOAL)}: ` +
    within(visit.fontBytes, FONT_GOAL),
);
