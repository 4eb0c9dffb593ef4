#!/usr/bin/env node
// Checks the user interface build that the desktop host embeds: exactly the expected files, the
// start page and the manifest as the host and the browsers read them, the five on-demand modules
// standing on their own, each subsystem's screens in one file that the start script can load, and
// a first visit to the counter within its weight. Run after `npm run build`:
//
//   node ui/scripts/check-dist.mjs [dist folder]

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  FIRST_VISIT_SCREENS,
  FONT_GOAL,
  firstVisit,
  kB,
  SCRIPT_GOAL,
  screensPattern,
  staticImports,
} from './first-visit.mjs';
import { fontFilesOf } from './web-fonts.mjs';

const DIST = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '../dist'));

const FIXED_FILES = [
  'index.html',
  'manifest.webmanifest',
  'sw.js',
  'favicon.ico',
  'apple-touch-icon.png',
  'icon-192.png',
  'icon-512.png',
  'icon-maskable-512.png',
  'logo-horizontal.png',
  'logo-horizontal-dark.png',
  'logo-mark.png',
  ...['Regular', 'Medium', 'SemiBold', 'Bold', 'ExtraBold'].map((weight) => `fonts/Manrope-${weight}.woff2`),
];

// The main script's name is also the page's build identifier, which the update banner reads.
const MAIN_SCRIPT = /^assets\/index-[A-Za-z0-9_-]+\.js$/;
const STYLE_SHEET = /^assets\/style-[A-Za-z0-9_-]+\.css$/;
const HOST_MODULES = ['command', 'app', 'opener', 'updates', 'process'];
const hostModulePattern = (name) => new RegExp(`^assets/${name}-[A-Za-z0-9_-]+\\.js$`);

// The subsystems whose screens arrive when one of them first opens, one file each. Code that two
// of them share goes to files of its own; more than two such files per subsystem would be
// splitting too finely.
// The payment-device settings live in selling/terminals/settings, hence their file's name.
const SCREENS = ['auth', 'authorization', 'pages', 'security', 'selling', 'printing', 'cash', 'catalogue', 'settings'];
const SHARED_CHUNK = /^assets\/[A-Za-z0-9_.-]+-[A-Za-z0-9_-]+\.js$/;
const SHARED_CHUNK_LIMIT = 2 * SCREENS.length;

const EXPECTED_MANIFEST = {
  name: 'Quelmora',
  short_name: 'Quelmora',
  description: 'Sistema operativo para tu tienda: vende, cobra, controla stock y emite boletas.',
  lang: 'es-CL',
  start_url: '/',
  scope: '/',
  display: 'standalone',
  orientation: 'any',
  background_color: '#FAFAF8',
  theme_color: '#0F766E',
  icons: [
    { src: '/icon-192.png', sizes: '192x192', type: 'image/png', purpose: 'any' },
    { src: '/icon-512.png', sizes: '512x512', type: 'image/png', purpose: 'any' },
    { src: '/icon-maskable-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
  ],
};

const problems = [];
const fail = (message) => problems.push(message);

function listFiles(dir) {
  const files = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) files.push(...listFiles(path));
    else files.push(relative(DIST, path).split(sep).join('/'));
  }
  return files;
}

function read(file) {
  return readFileSync(join(DIST, file));
}

function checkFileList(files) {
  const remaining = new Set(files);
  for (const file of FIXED_FILES) {
    if (!remaining.delete(file)) fail(`missing ${file}`);
  }
  const claim = (label, pattern) => {
    const matches = [...remaining].filter((file) => pattern.test(file));
    if (matches.length !== 1) fail(`expected one ${label}, found ${matches.length}: ${matches.join(', ') || 'none'}`);
    for (const file of matches) remaining.delete(file);
    return matches[0];
  };
  const found = {
    main: claim('main script', MAIN_SCRIPT),
    css: claim('style sheet', STYLE_SHEET),
    modules: Object.fromEntries(HOST_MODULES.map((name) => [name, claim(`${name} module`, hostModulePattern(name))])),
    screens: Object.fromEntries(SCREENS.map((name) => [name, claim(`${name} screens file`, screensPattern(name))])),
    shared: [],
  };
  // Code shared by screens: whatever a screens file (or another such file) imports besides the
  // start script. Anything else is a file that nothing loads.
  const queue = Object.values(found.screens).filter(Boolean);
  while (queue.length > 0) {
    for (const imported of staticImports(read(queue.shift()).toString('utf8'))) {
      if (remaining.has(imported) && SHARED_CHUNK.test(imported)) {
        remaining.delete(imported);
        found.shared.push(imported);
        queue.push(imported);
      }
    }
  }
  if (found.shared.length > SHARED_CHUNK_LIMIT) {
    fail(`${found.shared.length} files of shared code, more than ${SHARED_CHUNK_LIMIT}: ${found.shared.join(', ')}`);
  }
  for (const file of remaining) fail(`unexpected file ${file}`);
  for (const file of files) {
    if (statSync(join(DIST, file)).size === 0) fail(`${file} is empty`);
  }
  return found;
}

function checkStartPage(main, css) {
  const html = read('index.html').toString('utf8');
  const expectations = [
    ['language es-CL', /<html[^>]*\blang="es-CL"/],
    ['title', /<title>Quelmora<\/title>/],
    [
      'description',
      /<meta name="description" content="Quelmora — sistema operativo para tu tienda\. Vende, cobra, controla stock y emite boletas desde un solo lugar\."/,
    ],
    ['theme colour', /<meta name="theme-color" content="#0F766E"/],
    ['icon', /<link rel="icon" href="\/favicon\.ico"/],
    ['manifest', /<link rel="manifest" href="\/manifest\.webmanifest"/],
    ['touch icon', /<link rel="apple-touch-icon" href="\/apple-touch-icon\.png"/],
    ['home-screen title', /<meta name="apple-mobile-web-app-title" content="Quelmora"/],
    ['empty root element', /<div id="root"><\/div>/],
    ['page background', /#FAFAF8/i],
  ];
  for (const [label, pattern] of expectations) {
    if (!pattern.test(html)) fail(`index.html lacks the ${label}`);
  }
  const scripts = html.match(/<script\b[^>]*>/g) ?? [];
  const moduleScript = `<script type="module" crossorigin src="/${main}">`;
  if (scripts.length !== 1 || scripts[0] !== moduleScript) {
    fail(`index.html must load exactly one module script, ${moduleScript}; found ${scripts.join(' ') || 'none'}`);
  }
  const sheets = html.match(/<link\b[^>]*rel="stylesheet"[^>]*>/g) ?? [];
  const sheet = `<link rel="stylesheet" crossorigin href="/${css}">`;
  if (sheets.length !== 1 || sheets[0] !== sheet) {
    fail(`index.html must load exactly one style sheet, ${sheet}; found ${sheets.join(' ') || 'none'}`);
  }
}

function checkManifest() {
  let manifest;
  try {
    manifest = JSON.parse(read('manifest.webmanifest').toString('utf8'));
  } catch (error) {
    fail(`manifest.webmanifest is not JSON: ${error.message}`);
    return;
  }
  if (JSON.stringify(manifest) !== JSON.stringify(EXPECTED_MANIFEST)) {
    fail(`manifest.webmanifest differs from the application description: ${JSON.stringify(manifest)}`);
  }
}

function checkHostModules(modules) {
  const commandFile = modules.command?.slice('assets/'.length);
  for (const [name, file] of Object.entries(modules)) {
    if (!file) continue;
    const source = read(file).toString('utf8');
    if (!/\bexport\s*\{/.test(source)) fail(`${file} exports nothing`);
    const imports = [...source.matchAll(/\bfrom\s*["']\.\/([^"']+)["']|\bimport\s*\(\s*["'`]\.\/([^"'`]+)["'`]/g)].map(
      (match) => match[1] ?? match[2],
    );
    const allowed = name === 'command' ? [] : [commandFile];
    const foreign = imports.filter((imported) => !allowed.includes(imported));
    if (foreign.length > 0) fail(`${file} must stand on its own but imports ${foreign.join(', ')}`);
  }
}

// Every font is a WOFF2 that the style sheet names, and the style sheet names no other.
function checkFonts(css) {
  const shipped = FIXED_FILES.filter((file) => file.startsWith('fonts/'));
  for (const file of shipped) {
    try {
      if (read(file).subarray(0, 4).toString('latin1') !== 'wOF2') fail(`${file} is not a WOFF2 font`);
    } catch {
      // Reported as missing already.
    }
  }
  if (!css) return;
  const named = fontFilesOf(read(css).toString('utf8')).map((name) => `fonts/${name}`);
  const unnamed = shipped.filter((file) => !named.includes(file));
  const unknown = [...new Set(named.filter((file) => !shipped.includes(file)))];
  if (unnamed.length > 0) fail(`the style sheet never uses ${unnamed.join(', ')}`);
  if (unknown.length > 0) fail(`the style sheet asks for ${unknown.join(', ')}, which the build does not hold`);
}

// The screens files are loaded by the start script, which names each of them.
function checkScreensLoad(main, screens) {
  const source = read(main).toString('utf8');
  for (const file of Object.values(screens)) {
    if (file && !source.includes(file.slice('assets/'.length))) fail(`the main script never loads ${file}`);
  }
}

function checkFirstVisit(files) {
  const visit = firstVisit(DIST, files);
  for (const file of visit.missing) fail(`the first visit to the counter needs ${file}, which the build lacks`);
  const screens = FIRST_VISIT_SCREENS.join(' and ');
  if (visit.scriptGzip > SCRIPT_GOAL) {
    fail(
      `a first visit to the counter downloads ${kB(visit.scriptGzip)} of script (gzip), more than ${kB(SCRIPT_GOAL)}: ` +
        `the start script with the sign-in page and the ${screens} screens (${visit.scripts.map((entry) => entry.file).join(', ')})`,
    );
  }
  if (visit.fontBytes > FONT_GOAL) {
    fail(`the counter's fonts weigh ${kB(visit.fontBytes)}, more than ${kB(FONT_GOAL)}`);
  }
  return visit;
}

let files;
try {
  files = listFiles(DIST);
} catch (error) {
  console.error(`check-dist: cannot read ${DIST}: ${error.message}`);
  process.exit(1);
}
const found = checkFileList(files);
if (found.main && found.css) checkStartPage(found.main, found.css);
if (files.includes('manifest.webmanifest')) checkManifest();
checkHostModules(found.modules);
checkFonts(found.css);
if (found.main) checkScreensLoad(found.main, found.screens);
const visit = checkFirstVisit(files);

if (problems.length > 0) {
  console.error(`check-dist: ${DIST} is not what the host embeds:`);
  for (const problem of problems) console.error(`  - ${problem}`);
  process.exit(1);
}
console.log(`check-dist: ${files.length} files in ${DIST}, as the host embeds them`);
console.log(
  `check-dist: a first visit to the counter downloads ${kB(visit.scriptGzip)} of script (gzip, goal ${kB(SCRIPT_GOAL)}) ` +
    `and ${kB(visit.fontBytes)} of fonts (goal ${kB(FONT_GOAL)})`,
);
