import { type ChildProcess, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const ROOT = resolve(import.meta.dirname, '..', '..');
const SERVICE_BIN = process.env.QUELMORA_SERVICE_BIN ?? join(ROOT, 'build', 'service', 'quelmora-service');
const UI_DIST = join(ROOT, 'ui', 'dist');

export interface RunningService {
  origin: string;
  /** The same service as http://localhost:{port}: fingerprint ceremonies need a host name, not an IP address. */
  localhostOrigin: string;
  dbPath: string;
  stop(): Promise<void>;
}

/** A message the service would have sent by e-mail or to the user's phones. */
export interface OutboxMessage {
  id: number;
  channel: 'email' | 'push';
  recipient: string;
  subject: string;
  body: string;
  link: string | null;
  created_at: string;
}

/** The messages sent to `recipient`, newest first. */
export async function outbox(service: RunningService, recipient: string): Promise<OutboxMessage[]> {
  const response = await fetch(`${service.origin}/api/test-hooks/outbox?recipient=${encodeURIComponent(recipient)}`);
  if (!response.ok) throw new Error(`outbox: ${response.status} ${await response.text()}`);
  return (await response.json()) as OutboxMessage[];
}

/** Starts the real local service on a free loopback port with a fresh database of its own. */
export async function startService(options: { seed?: 'demo' | 'none' } = {}): Promise<RunningService> {
  const dir = mkdtempSync(join(tmpdir(), 'quelmora-e2e-'));
  const dbPath = join(dir, 'quelmora.db');
  const child = spawn(
    SERVICE_BIN,
    ['--host', '127.0.0.1', '--port', '0', '--db', dbPath, '--ui', UI_DIST, '--seed', options.seed ?? 'demo'],
    // The test hooks let a test read the e-mails and phone notifications the service "sends".
    { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, QUELMORA_TEST_HOOKS: '1' } },
  );
  let stderr = '';
  child.stderr?.on('data', (chunk) => {
    stderr += chunk;
  });
  const origin = await waitForListening(child, () => stderr);
  return {
    origin,
    localhostOrigin: origin.replace('//127.0.0.1:', '//localhost:'),
    dbPath,
    async stop() {
      await stopProcess(child);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

function waitForListening(child: ChildProcess, stderr: () => string): Promise<string> {
  return new Promise((resolvePromise, reject) => {
    let out = '';
    const timer = setTimeout(() => fail(new Error('the service did not start within 30 s')), 30_000);
    function fail(error: Error) {
      clearTimeout(timer);
      child.kill('SIGKILL');
      reject(new Error(`${error.message}\nstdout: ${out}\nstderr: ${stderr()}`));
    }
    child.stdout?.on('data', (chunk) => {
      out += chunk;
      const match = /listening on (http:\/\/[^\s]+)/.exec(out);
      if (match) {
        clearTimeout(timer);
        resolvePromise(match[1].replace(/\/$/, ''));
      }
    });
    child.on('exit', (code) => fail(new Error(`the service exited with ${code} before listening`)));
    child.on('error', (error) => fail(error));
  });
}

function stopProcess(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolvePromise) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), 5_000);
    child.once('exit', () => {
      clearTimeout(timer);
      resolvePromise();
    });
    child.kill('SIGTERM');
  });
}
