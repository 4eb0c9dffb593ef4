#!/usr/bin/env node
// Sizes of the user interface build that the desktop host embeds: every file, and the gzip size
// of the main script and its style sheet (what a browser downloads on a cold start).
//
//   node bench/ui/sizes.mjs [dist folder]

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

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
for (const row of rows) console.log(`  ${row.name.padEnd(width)}  ${String(row.bytes).padStart(9)} B  ${kib(row.bytes).padStart(10)}`);
const total = rows.reduce((sum, row) => sum + row.bytes, 0);
console.log(`  ${'total'.padEnd(width)}  ${String(total).padStart(9)} B  ${kib(total).padStart(10)}  (${rows.length} files)`);

for (const [label, pattern] of [
  ['main script', /^assets\/index-[A-Za-z0-9_-]+\.js$/],
  ['style sheet', /^assets\/index-[A-Za-z0-9_-]+\.css$/],
]) {
  const row = rows.find((candidate) => pattern.test(candidate.name));
  if (!row) {
    console.log(`ui ${label}: not found`);
    continue;
  }
  const gzipped = gzipSync(readFileSync(join(dist, row.name)), { level: 9 }).length;
  console.log(`ui ${label} gzip: ${gzipped} B (${kib(gzipped)}) from ${row.bytes} B, ${row.name}`);
}
