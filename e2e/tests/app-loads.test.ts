import { describe, expect, it } from 'vitest';
import { useServiceAndBrowser } from '../harness/suite';

describe('the service serves the app', () => {
  const suite = useServiceAndBrowser();

  it.each(['/', '/vender'])('opening %s renders the app into #root', async (path) => {
    const { page } = await suite.device();
    const response = await page.goto(`${suite.service.origin}${path}`);
    expect(response?.status()).toBe(200);
    expect(response?.headers()['content-type']).toContain('text/html');
    await expect(page.title()).resolves.toBe('Quelmora');
    // The app has rendered once #root holds elements of its own.
    await page.waitForFunction(() => (document.getElementById('root')?.childElementCount ?? 0) > 0);
    expect(await page.locator('html').getAttribute('lang')).toBe('es-CL');
  });
});
