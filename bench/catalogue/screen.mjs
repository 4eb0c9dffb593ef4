#!/usr/bin/env node
// The inventory screen's time to show a page, in Debian's Chromium, over the real service serving
// the catalogue that the service benchmark left (its database path is the first argument): from
// the click or choice that asks for a page until the page's first row is on the screen.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const fromE2e = createRequire(join(repo, 'e2e/package.json'));
const playwright = await import(pathToFileURL(fromE2e.resolve('playwright-core')).href);
const chromium = playwright.chromium ?? playwright.default.chromium;

const RUNS = 30;
const dbPath = process.argv[2];
if (!dbPath) throw new Error('usage: screen.mjs <database of the service benchmark>');

const service = spawn(
  join(repo, 'build/service/quelmora-service'),
  ['--host', '127.0.0.1', '--port', '0', '--db', dbPath, '--ui', join(repo, 'ui/dist'), '--seed', 'demo'],
  { stdio: ['ignore', 'pipe', 'inherit'] },
);
const origin = await new Promise((done, fail) => {
  let out = '';
  service.stdout.on('data', (chunk) => {
    out += chunk;
    const match = /listening on (http:\/\/[^\s]+)/.exec(out);
    if (match) done(match[1].replace(/\/$/, ''));
  });
  service.on('exit', (code) => fail(new Error(`the service exited with ${code}`)));
});

const browser = await chromium.launch({
  executablePath: process.env.QUELMORA_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 } });
  await page.goto(`${origin}/login`);
  await page.getByLabel('Correo').fill('duena@tienda-demo.cl');
  await page.getByLabel('Contraseña').fill('Demo2026!');
  await page.getByRole('button', { name: 'Entrar', exact: true }).click();
  await page.waitForURL('**/hoy');

  const firstRow = () => page.locator('tr[data-product-id]').first().getAttribute('data-product-id');
  // Times one request for a page: `ask` asks for it, and the page counts as shown when its first
  // row is another product than before.
  async function timeShown(ask) {
    const before = await firstRow();
    const start = performance.now();
    await ask();
    await page.waitForFunction(
      (previous) => {
        const row = document.querySelector('tr[data-product-id]');
        return row !== null && row.getAttribute('data-product-id') !== previous;
      },
      before,
      { polling: 'raf', timeout: 60_000 },
    );
    return performance.now() - start;
  }
  function figures(times) {
    const sorted = [...times].sort((a, b) => a - b);
    return { median: sorted[Math.floor(sorted.length / 2)], p99: sorted[Math.floor(sorted.length * 0.99)] };
  }
  const sortSelect = page.getByLabel('Ordenar:');

  await page.goto(`${origin}/inventario`);
  await page.locator('tr[data-product-id]').first().waitFor();
  const firstPage = [];
  for (let i = 0; i < RUNS; i++) {
    firstPage.push(await timeShown(() => sortSelect.selectOption(i % 2 === 0 ? 'oldest' : 'recent')));
  }

  await sortSelect.selectOption('priceDesc');
  await page.getByLabel('Mostrar').selectOption('with_stock');
  await page.getByRole('button', { name: 'Banco 07', exact: true }).click();
  await page.getByText(/^Página 1 de/).waitFor();
  const filteredPage = [];
  for (let i = 0; i < RUNS; i++) {
    const name = i % 2 === 0 ? 'Siguiente' : 'Anterior';
    filteredPage.push(await timeShown(() => page.getByRole('button', { name, exact: true }).click()));
  }

  console.log(`\nthe screen, ${RUNS} pages each in Chromium, from the choice to the first row shown; times in ms`);
  for (const [label, times] of [
    ['first page (sort recent / oldest)', firstPage],
    ['category + with stock, price desc, page 1 / 2', filteredPage],
  ]) {
    const { median, p99 } = figures(times);
    console.log(`${label.padEnd(46)} ${median.toFixed(1).padStart(8)} / ${p99.toFixed(1).padStart(7)}`);
  }
} finally {
  await browser.close();
  service.kill('SIGTERM');
}
