import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  addDays,
  calendarDay,
  dayStart,
  formatDate,
  formatDateMedium,
  formatDateTime,
  formatDateTimeMedium,
  formatDateTimeNumeric,
  formatTime,
  instantOfSantiagoClock,
  parseInstant,
  periodBounds,
  todayInSantiago,
} from './dates';

// Run under a zone far from Santiago so that any use of the computer's own clock zone shows.
const originalTz = process.env.TZ;
beforeAll(() => {
  process.env.TZ = 'Asia/Tokyo';
});
afterAll(() => {
  process.env.TZ = originalTz;
});

describe('display in Santiago', () => {
  it.each([
    // input, date, time, date-time, medium date, numeric date-time
    ['2026-12-15T17:05:00Z', '15-12-2026', '14:05', '15 dic · 14:05', '15 dic 2026', '15-12-2026 14:05'],
    ['2026-07-15T17:05:00Z', '15-07-2026', '13:05', '15 jul · 13:05', '15 jul 2026', '15-07-2026 13:05'],
    ['2026-12-15T14:05:00-03:00', '15-12-2026', '14:05', '15 dic · 14:05', '15 dic 2026', '15-12-2026 14:05'],
    ['2026-01-01T02:30:00Z', '31-12-2025', '23:30', '31 dic · 23:30', '31 dic 2025', '31-12-2025 23:30'],
    ['2026-09-05T03:05:00.000Z', '04-09-2026', '23:05', '4 sept · 23:05', '4 sept 2026', '04-09-2026 23:05'],
    ['2026-09-06T04:00:00Z', '06-09-2026', '01:00', '6 sept · 01:00', '6 sept 2026', '06-09-2026 01:00'],
    ['2026-04-05T02:30:00Z', '04-04-2026', '23:30', '4 abr · 23:30', '4 abr 2026', '04-04-2026 23:30'],
    ['2026-04-05T03:30:00Z', '04-04-2026', '23:30', '4 abr · 23:30', '4 abr 2026', '04-04-2026 23:30'],
    ['2026-03-02T03:00:00Z', '02-03-2026', '00:00', '2 mar · 00:00', '2 mar 2026', '02-03-2026 00:00'],
  ])('%s', (input, date, time, dateTime, medium, numeric) => {
    expect(formatDate(input)).toBe(date);
    expect(formatTime(input)).toBe(time);
    expect(formatDateTime(input)).toBe(dateTime);
    expect(formatDateMedium(input)).toBe(medium);
    expect(formatDateTimeNumeric(input)).toBe(numeric);
    expect(formatDateTimeMedium(input)).toBe(`${medium} · ${time}`);
  });

  it('accepts a Date and milliseconds as well as text', () => {
    const instant = Date.UTC(2026, 11, 15, 17, 5);
    expect(formatDateTime(new Date(instant))).toBe('15 dic · 14:05');
    expect(formatDateTime(instant)).toBe('15 dic · 14:05');
  });

  it.each([null, undefined, '', 'ayer', '2026-02-30', '2026-13-01'])('shows %j as a dash', (input) => {
    expect(formatDate(input)).toBe('—');
    expect(formatDateTime(input)).toBe('—');
    expect(parseInstant(input)).toBeNull();
  });
});

describe('bare dates', () => {
  it.each([
    ['2026-12-15', '2026-12-15T16:00:00.000Z', '15-12-2026'],
    ['2026-07-15', '2026-07-15T16:00:00.000Z', '15-07-2026'],
    ['2026-09-06', '2026-09-06T16:00:00.000Z', '06-09-2026'],
    ['2026-04-04', '2026-04-04T16:00:00.000Z', '04-04-2026'],
    ['2024-02-29', '2024-02-29T16:00:00.000Z', '29-02-2024'],
  ])('%s is noon at UTC−4 and shows as its own day', (bare, instant, shown) => {
    expect(parseInstant(bare)?.toISOString()).toBe(instant);
    expect(formatDate(bare)).toBe(shown);
    expect(calendarDay(bare)).toBe(bare);
  });
});

describe('calendar days', () => {
  it.each([
    ['2026-03-01T02:00:00Z', '2026-02-28'],
    ['2026-03-01T03:00:00Z', '2026-03-01'],
    ['2026-07-01T03:59:59Z', '2026-06-30'],
    ['2026-07-01T04:00:00Z', '2026-07-01'],
  ])('at %s it is %s in Santiago', (now, day) => {
    expect(todayInSantiago(new Date(now))).toBe(day);
  });

  it.each([
    ['2026-03-01', -1, '2026-02-28'],
    ['2024-02-28', 1, '2024-02-29'],
    ['2026-12-31', 1, '2027-01-01'],
    ['2026-12-15', -6, '2026-12-09'],
    ['2026-09-05', 1, '2026-09-06'],
    ['2026-04-04', 0, '2026-04-04'],
  ])('%s moved by %s days is %s', (date, days, moved) => {
    expect(addDays(date, days)).toBe(moved);
  });

  it.each(['15-12-2026', '2026-2-3', '2026-02-30', ''])('refuses to move %j', (date) => {
    expect(() => addDays(date, 1)).toThrow(RangeError);
  });
});

describe('period bounds', () => {
  it.each([
    // from, to, start, endExclusive
    ['2026-07-15', '2026-07-15', '2026-07-15T04:00:00.000Z', '2026-07-16T04:00:00.000Z'], // winter, UTC−4
    ['2026-12-15', '2026-12-15', '2026-12-15T03:00:00.000Z', '2026-12-16T03:00:00.000Z'], // summer, UTC−3
    ['2026-09-06', '2026-09-06', '2026-09-06T04:00:00.000Z', '2026-09-07T03:00:00.000Z'], // clocks jump: 23 hours
    ['2026-04-04', '2026-04-04', '2026-04-04T03:00:00.000Z', '2026-04-05T04:00:00.000Z'], // clocks go back: 25 hours
    ['2026-04-01', '2026-04-30', '2026-04-01T03:00:00.000Z', '2026-05-01T04:00:00.000Z'],
    ['2026-12-25', '2027-01-07', '2026-12-25T03:00:00.000Z', '2027-01-08T03:00:00.000Z'],
  ])('%s to %s covers %s up to %s', (from, to, start, endExclusive) => {
    expect(periodBounds(from, to)).toEqual({ start, endExclusive });
  });

  it('starts every day of a year at the first instant that Santiago calls that day', () => {
    for (let day = '2026-01-01'; day < '2027-01-01'; day = addDays(day, 1)) {
      const start = Date.parse(dayStart(day));
      expect(calendarDay(start)).toBe(day);
      expect(calendarDay(start - 1)).toBe(addDays(day, -1));
    }
  });

  it.each([
    ['2026-12-16', '2026-12-15'],
    ['2026-12-15', 'hoy'],
  ])('refuses %s to %s', (from, to) => {
    expect(() => periodBounds(from, to)).toThrow(RangeError);
  });
});

describe('a Santiago clock reading as an instant', () => {
  it.each<[string, [number, number, number, number, number, number], string | null]>([
    ['summer time, UTC−3', [2026, 3, 5, 14, 30, 0], '2026-03-05T17:30:00.000Z'],
    ['winter time, UTC−4', [2026, 6, 15, 14, 30, 0], '2026-06-15T18:30:00.000Z'],
    [
      'the last minute before the clocks go back: the first 23:59',
      [2026, 4, 4, 23, 59, 59],
      '2026-04-05T02:59:59.000Z',
    ],
    ['the first minute after they went back', [2026, 4, 5, 0, 0, 0], '2026-04-05T04:00:00.000Z'],
    ['the evening before the clocks go forward', [2026, 9, 5, 23, 59, 59], '2026-09-06T03:59:59.000Z'],
    ['a skipped time lands in the hour after', [2026, 9, 6, 0, 30, 0], '2026-09-06T04:30:00.000Z'],
    ['the first minute after they went forward', [2026, 9, 6, 1, 0, 0], '2026-09-06T04:00:00.000Z'],
    ['no 31 April', [2026, 4, 31, 10, 0, 0], null],
    ['no hour 24', [2026, 4, 30, 24, 0, 0], null],
  ])('%s', (_name, [year, month, day, hour, minute, second], expected) => {
    expect(instantOfSantiagoClock(year, month, day, hour, minute, second)?.toISOString() ?? null).toBe(expected);
  });
});
