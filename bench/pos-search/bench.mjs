#!/usr/bin/env node
// Builds the benchmark page from the sales screen's real modules, serves it on the loopback
// address with cross-origin isolation (finer timers), runs it in Debian's Chromium and prints the
// figures.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { cpus, loadavg, tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const fromUi = createRequire(join(repo, 'ui/package.json'));
const fromE2e = createRequire(join(repo, 'e2e/package.json'));
const { build } = await import(pathToFileURL(fromUi.resolve('vite')).href);
const playwright = await import(pathToFileURL(fromE2e.resolve('playwright-core')).href);
const chromium = playwright.chromium ?? playwright.default.chromium;

const SIZES = [20_000, 100_000];
const GOALS = { 20000: { median: 4 }, 100000: { p95: 16 } };

const out = mkdtempSync(join(tmpdir(), 'pos-search-bench-'));
try {
  await build({
    root: here,
    logLevel: 'warn',
    configFile: false,
    build: { outDir: out, emptyOutDir: true, minify: true, reportCompressedSize: false },
    // The page's own imports of React resolve to the user interface's copy, as the screens' do.
    resolve: {
      alias: {
        react: dirname(fromUi.resolve('react/package.json')),
        'react-dom': dirname(fromUi.resolve('react-dom/package.json')),
      },
    },
  });

  const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const server = createServer((req, res) => {
    const path = normalize(join(out, decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname)));
    const file = path.endsWith(sep) ? join(path, 'index.html') : path;
    if (!file.startsWith(out)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      res.writeHead(200, {
        'content-type': TYPES[extname(file)] ?? 'application/octet-stream',
        'cross-origin-opener-policy': 'same-origin',
        'cross-origin-embedder-policy': 'require-corp',
      });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();

  const browser = await chromium.launch({
    executablePath: process.env.QUELMORA_CHROMIUM ?? '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${port}/index.html`);
    await page.waitForFunction(() => typeof window.runBench === 'function');
    const ms = (value) => `${value.toFixed(3)} ms`;
    for (const size of SIZES) {
      const result = await page.evaluate((n) => window.runBench(n), size);
      const goal = GOALS[size];
      console.log(
        `pos search, ${size} products (${result.keystrokes} keystrokes × 3, prepared once in ${ms(result.prepareMs)}):`,
      );
      console.log(
        `  search + ranking + listing: median ${ms(result.ours.median)}, p95 ${ms(result.ours.p95)}, max ${ms(result.ours.max)}`,
      );
      console.log(
        `  plain name filter (includes): median ${ms(result.plain.median)}, p95 ${ms(result.plain.p95)}, max ${ms(result.plain.max)}`,
      );
      if (goal.median !== undefined) {
        console.log(`  goal median < ${goal.median} ms: ${result.ours.median < goal.median ? 'met' : 'MISSED'}`);
      }
      if (goal.p95 !== undefined) {
        console.log(`  goal p95 < ${goal.p95} ms: ${result.ours.p95 < goal.p95 ? 'met' : 'MISSED'}`);
      }
      console.log(
        `  scan to cart line (Enter; resolve + add, then the line rendered): median ${ms(result.scan.total.median)}, p95 ${ms(result.scan.total.p95)} (resolve + add alone: median ${ms(result.scan.logic.median)}, p95 ${ms(result.scan.logic.p95)})`,
      );
    }
    console.log('  (a scan without Enter adds the 180 ms pause the scanner rule waits for)');
    // Figures from a busy machine run slow for both columns alike; the baseline shows by how much.
    console.log(`  machine load average ${loadavg()[0].toFixed(1)} on ${cpus().length} cores while measuring`);
  } finally {
    await browser.close();
    server.close();
  }
} finally {
  rmSync(out, { recursive: true, force: true });
}
