import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser } from '../harness/browser';
import { type RunningService, startService } from '../harness/service';

describe('the service serves the app', () => {
  let service: RunningService;
  let browser: Browser;
  let closeBrowser: () => Promise<void>;

  beforeAll(async () => {
    service = await startService();
    ({ browser, close: closeBrowser } = await launchBrowser());
  });

  afterAll(async () => {
    await closeBrowser?.();
    await service?.stop();
  });

  it.each(['/', '/vender'])('opening %s renders the app into #root', async (path) => {
    const page = await browser.newPage();
    const pageErrors: string[] = [];
    page.on('pageerror', (error) => pageErrors.push(error.message));
    const response = await page.goto(`${service.origin}${path}`);
    expect(response?.status()).toBe(200);
    expect(response?.headers()['content-type']).toContain('text/html');
    await expect(page.title()).resolves.toBe('Quelmora');
    // The app has rendered once #root holds elements of its own.
    await page.waitForFunction(() => (document.getElementById('root')?.childElementCount ?? 0) > 0);
    expect(await page.locator('html').getAttribute('lang')).toBe('es-CL');
    expect(pageErrors).toEqual([]);
    await page.close();
  });
});
