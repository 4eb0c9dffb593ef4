import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  clearTerminalLog,
  exportTerminalLog,
  logTerminalMessage,
  subscribeToTerminalLog,
  terminalLog,
} from './messageLog';

afterEach(() => {
  clearTerminalLog();
  vi.useRealTimers();
});

describe('the terminal message log', () => {
  it('stamps each entry with the UTC time to the millisecond and exports it tab-separated', () => {
    vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-07-01T03:04:05.067Z') });
    logTerminalMessage('caja→pos', '0100');
    vi.setSystemTime(new Date('2026-07-01T03:04:06.008Z'));
    logTerminalMessage('pos→caja', 'Polling: 0 OK');
    expect(terminalLog()).toEqual([
      { ts: '2026-07-01 03:04:05.067', dir: 'caja→pos', message: '0100' },
      { ts: '2026-07-01 03:04:06.008', dir: 'pos→caja', message: 'Polling: 0 OK' },
    ]);
    expect(exportTerminalLog()).toBe(
      '2026-07-01 03:04:05.067\tcaja→pos\t0100\n2026-07-01 03:04:06.008\tpos→caja\tPolling: 0 OK',
    );
  });

  it('keeps the last 500: the 501st entry drops the first', () => {
    for (let n = 1; n <= 500; n++) logTerminalMessage('caja→pos', `m${n}`);
    expect(terminalLog()).toHaveLength(500);
    expect(terminalLog()[0].message).toBe('m1');
    logTerminalMessage('pos→caja', 'm501');
    expect(terminalLog()).toHaveLength(500);
    expect(terminalLog()[0].message).toBe('m2');
    expect(terminalLog()[499].message).toBe('m501');
  });

  it('tells its readers of each change, clearing included', () => {
    const seen: number[] = [];
    const stop = subscribeToTerminalLog(() => seen.push(terminalLog().length));
    logTerminalMessage('caja→pos', '0100');
    clearTerminalLog();
    stop();
    logTerminalMessage('caja→pos', '0100');
    expect(seen).toEqual([1, 0]);
    expect(exportTerminalLog()).toBe(
      terminalLog()
        .map((e) => `${e.ts}\tcaja→pos\t0100`)
        .join('\n'),
    );
  });
});
