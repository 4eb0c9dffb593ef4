// Test support for the service client and the host helpers: a real HTTP server on the loopback
// address, and loading the modules as the browser or the desktop edition would.
import { Blob as NodeBlob } from 'node:buffer';
import { createServer, type IncomingHttpHeaders, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, expect, vi } from 'vitest';
import type { QuelmoraBridge } from '../../host/bridge';

export interface RecordedRequest {
  method: string;
  /** Path and query, as received. */
  url: string;
  path: string;
  query: URLSearchParams;
  headers: IncomingHttpHeaders;
  body: Buffer;
}

export interface Reply {
  status?: number;
  headers?: Record<string, string>;
  /** An object is sent as JSON; text and bytes as they are. */
  body?: unknown;
  /** Never answer, as a stalled service would. */
  hang?: boolean;
}

export type Route = (request: RecordedRequest) => Reply | Promise<Reply>;

export interface TestServer {
  origin: string;
  requests: RecordedRequest[];
  route(method: string, path: string, reply: Reply | Route): void;
  reset(): void;
  close(): Promise<void>;
}

/**
 * The test server of a file's tests: started before the first, closed after the last, and emptied
 * after each test together with what a test leaves in the page (storage, the fake host). Call it at
 * the top of the file; the answer stands for the server once the tests run.
 */
export function fileTestServer(): TestServer {
  let started: TestServer | undefined;
  const server = (): TestServer => {
    if (!started) throw new Error('the test server starts before the first test of the file');
    return started;
  };
  beforeAll(async () => {
    started = await startTestServer();
  });
  afterAll(async () => {
    await started?.close();
  });
  afterEach(() => {
    started?.reset();
    localStorage.clear();
    delete window.__QUELMORA__;
  });
  return {
    get origin() {
      return server().origin;
    },
    get requests() {
      return server().requests;
    },
    route: (method, path, reply) => server().route(method, path, reply),
    reset: () => server().reset(),
    close: () => server().close(),
  };
}

export async function startTestServer(): Promise<TestServer> {
  const routes = new Map<string, Route>();
  const requests: RecordedRequest[] = [];
  const stalled = new Set<ServerResponse>();

  const server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on('data', (chunk: Buffer) => chunks.push(chunk));
    req.on('end', async () => {
      const url = new URL(req.url ?? '/', 'http://test.invalid');
      const recorded: RecordedRequest = {
        method: req.method ?? 'GET',
        url: req.url ?? '/',
        path: url.pathname,
        query: url.searchParams,
        headers: req.headers,
        body: Buffer.concat(chunks),
      };
      requests.push(recorded);
      const route = routes.get(`${recorded.method} ${recorded.path}`);
      const reply: Reply = route ? await route(recorded) : { status: 404, body: { detail: 'Not Found' } };
      if (reply.hang) {
        stalled.add(res);
        return;
      }
      const headers: Record<string, string> = { ...reply.headers };
      let payload: string | Uint8Array | undefined;
      if (typeof reply.body === 'string' || reply.body instanceof Uint8Array) {
        payload = reply.body;
      } else if (reply.body !== undefined) {
        payload = JSON.stringify(reply.body);
        headers['content-type'] ??= 'application/json';
      }
      res.writeHead(reply.status ?? 200, headers);
      res.end(payload);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;

  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    route(method, path, reply) {
      routes.set(`${method} ${path}`, typeof reply === 'function' ? reply : () => reply);
    },
    reset() {
      routes.clear();
      requests.length = 0;
    },
    async close() {
      for (const res of stalled) res.destroy();
      server.closeAllConnections();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}

const nodeFetch = globalThis.fetch;

// The HTTP client under test only understands its own form data and files, not the page's.
async function nodeFormData(form: FormData): Promise<unknown> {
  const empty = new Response('', { headers: { 'content-type': 'application/x-www-form-urlencoded' } });
  const NodeFormData = (await empty.formData()).constructor as new () => {
    append(name: string, value: unknown, filename?: string): void;
  };
  const converted = new NodeFormData();
  for (const [name, value] of form.entries()) {
    if (typeof value === 'string') {
      converted.append(name, value);
    } else {
      const bytes = new Uint8Array(await value.arrayBuffer());
      converted.append(name, new NodeBlob([bytes], { type: value.type }), value.name);
    }
  }
  return converted;
}

/**
 * Lets the page's requests reach the test server as a browser would: relative addresses resolve
 * against the page's origin (here the server), and the page's form data and files are carried over
 * to the HTTP client that actually runs under test.
 */
export function servePageFrom(origin: string): void {
  const pageFetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const address = input instanceof Request ? input.url : String(input);
    const body = init?.body instanceof FormData ? await nodeFormData(init.body) : init?.body;
    return nodeFetch(new URL(address, origin).href, { ...init, body } as RequestInit);
  };
  vi.stubGlobal('fetch', pageFetch);
  window.fetch = pageFetch;
}

/** A bridge whose commands answer from a table; unknown commands fail as an older host would. */
export function fakeHost(
  serviceOrigin: string,
  commands: Record<string, (args: Record<string, unknown>) => unknown> = {},
): QuelmoraBridge & { calls: Array<{ command: string; args: Record<string, unknown> }> } {
  const calls: Array<{ command: string; args: Record<string, unknown> }> = [];
  return {
    serviceOrigin,
    calls,
    async invoke(command, args) {
      calls.push({ command, args });
      const handler = commands[command];
      if (!handler) throw `Command ${command} not found`;
      return handler(args);
    },
  };
}

/**
 * Loads fresh copies of the modules as the page would see them: with the host's bridge injected
 * before any script (desktop edition), or without it (browser).
 */
export async function loadAs<T>(bridge: QuelmoraBridge | undefined, load: () => Promise<T>): Promise<T> {
  vi.resetModules();
  if (bridge) window.__QUELMORA__ = bridge;
  else delete window.__QUELMORA__;
  return load();
}

export interface ApiErrorShape extends Error {
  status: number;
  body: unknown;
  code: string | undefined;
}

/**
 * The ApiError a call fails with. Each test loads its own copy of the client, so the error is
 * recognised by its kind name rather than by one copy's class.
 */
export async function failureOf(promise: Promise<unknown>): Promise<ApiErrorShape> {
  const error = await promise.then(
    () => {
      throw new Error('expected the call to fail');
    },
    (e: unknown) => e,
  );
  expect((error as Error).name).toBe('ApiError');
  return error as ApiErrorShape;
}
