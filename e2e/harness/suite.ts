import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { launchBrowser } from './browser';
import { type RunningService, startService } from './service';

export const DEMO_PASSWORD = 'Demo2026!';
export const DEMO_OWNER = 'duena@tienda-demo.cl';
export const DEMO_CASHIER = 'caja@tienda-demo.cl';

/** The service's JSON operations, as a signed-in user (or anonymous with an empty token) calls them. */
export interface ServiceApi {
  call<T>(method: string, path: string, body?: unknown): Promise<T>;
  /** The raw answer, for tests of refusals and of byte answers. */
  fetch(method: string, path: string, body?: unknown): Promise<Response>;
}

export function serviceApi(origin: string, token: string): ServiceApi {
  const send = (method: string, path: string, body?: unknown) =>
    fetch(`${origin}/api${path}`, {
      method,
      headers: {
        'Content-Type': 'application/json',
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  return {
    fetch: send,
    async call<T>(method: string, path: string, body?: unknown): Promise<T> {
      const response = await send(method, path, body);
      const answer = await response.json();
      if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(answer)}`);
      return answer as T;
    },
  };
}

/** Signs `email` in through the service's own operation; answers its operations as that user. */
export async function signInByApi(origin: string, email: string, password = DEMO_PASSWORD): Promise<ServiceApi> {
  const { access_token } = await serviceApi(origin, '').call<{
    access_token: string;
  }>('POST', '/auth/login', {
    email,
    password,
  });
  return serviceApi(origin, access_token);
}

export interface Suite {
  readonly service: RunningService;
  readonly browser: Browser;
  /** A fresh browser profile (its own storage), as another device would be; closed after each test. */
  device(options?: {
    viewport?: { width: number; height: number };
    /** Another browser or system, as a second device of the same person would show itself. */
    userAgent?: string;
  }): Promise<{ context: BrowserContext; page: Page }>;
}

/**
 * One real service on a fresh database and one Chromium for the tests of a file. Every page a test
 * opens through `device` must finish without an uncaught error.
 */
export function useServiceAndBrowser(options: { seed?: 'demo' | 'none' } = {}): Suite {
  let service: RunningService | undefined;
  let browser: Browser | undefined;
  let closeBrowser: (() => Promise<void>) | undefined;
  const contexts: BrowserContext[] = [];
  const pageErrors: string[] = [];

  beforeAll(async () => {
    service = await startService(options);
    ({ browser, close: closeBrowser } = await launchBrowser());
  });

  afterAll(async () => {
    await closeBrowser?.();
    await service?.stop();
  });

  afterEach(async () => {
    for (const context of contexts.splice(0)) await context.close();
    expect(pageErrors.splice(0)).toEqual([]);
  });

  const started = <T>(value: T | undefined, what: string): T => {
    if (value === undefined) throw new Error(`${what} has not started`);
    return value;
  };

  return {
    get service() {
      return started(service, 'the service');
    },
    get browser() {
      return started(browser, 'the browser');
    },
    async device({ viewport = { width: 1400, height: 900 }, userAgent } = {}) {
      const context = await started(browser, 'the browser').newContext({
        viewport,
        ...(userAgent ? { userAgent } : {}),
      });
      contexts.push(context);
      const page = await context.newPage();
      page.on('pageerror', (error) => pageErrors.push(error.message));
      return { context, page };
    },
  };
}
