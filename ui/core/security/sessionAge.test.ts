import { describe, expect, it } from 'vitest';
import { sessionAge } from './sessionAge';

const NOW = Date.parse('2026-05-20T15:00:00Z');
const earlier = (ms: number) => new Date(NOW - ms).toISOString();
const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

describe('the age of a session', () => {
  it.each([
    [earlier(0), 'hace unos segundos'],
    [earlier(59 * SECOND), 'hace unos segundos'],
    // A clock a little ahead of this computer's.
    [earlier(-5 * SECOND), 'hace unos segundos'],
    [earlier(MINUTE), 'hace 1 minuto'],
    [earlier(2 * MINUTE + 30 * SECOND), 'hace 2 minutos'],
    [earlier(59 * MINUTE), 'hace 59 minutos'],
    [earlier(HOUR), 'hace 1 hora'],
    [earlier(23 * HOUR + 59 * MINUTE), 'hace 23 horas'],
    [earlier(DAY), 'hace 1 día'],
    [earlier(29 * DAY + 23 * HOUR), 'hace 29 días'],
    // From the 30th day on, the date in Santiago.
    [earlier(30 * DAY), '20 abr 2026'],
    ['2025-12-31T02:00:00Z', '30 dic 2025'],
  ])('%s reads "%s"', (lastSeen, text) => {
    expect(sessionAge(lastSeen, NOW)).toBe(text);
  });

  it.each([null, undefined, '', 'ayer'])('has nothing to say about %s', (lastSeen) => {
    expect(sessionAge(lastSeen, NOW)).toBeNull();
  });
});
