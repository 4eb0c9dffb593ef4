import { type Browser, chromium } from 'playwright-core';

const CHROMIUM = process.env.QUELMORA_CHROMIUM ?? '/usr/bin/chromium';

// Debian's Chromium, never a downloaded one; the flags keep it off the closed network.
// Playwright gives each launch a fresh temporary profile of its own.
export async function launchBrowser(): Promise<{ browser: Browser; close(): Promise<void> }> {
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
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
  return {
    browser,
    async close() {
      await browser.close();
    },
  };
}
