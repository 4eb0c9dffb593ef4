// Every date and time is shown as a Chilean shop reads its own clock, in America/Santiago,
// whatever zone the computer running the page is set to.

export const BUSINESS_TIME_ZONE = 'America/Santiago';

export const MONTHS_LONG = [
  'enero',
  'febrero',
  'marzo',
  'abril',
  'mayo',
  'junio',
  'julio',
  'agosto',
  'septiembre',
  'octubre',
  'noviembre',
  'diciembre',
] as const;

// Fixed rather than taken from Intl, whose abbreviations change between browser versions.
export const MONTHS_SHORT = [
  'ene',
  'feb',
  'mar',
  'abr',
  'may',
  'jun',
  'jul',
  'ago',
  'sept',
  'oct',
  'nov',
  'dic',
] as const;

const MISSING = '—';
const BARE_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const HOUR = 3_600_000;

export type DateInput = string | number | Date | null | undefined;

interface WallClock {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
}

const wallFormat = new Intl.DateTimeFormat('en-US', {
  timeZone: BUSINESS_TIME_ZONE,
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
  hour: 'numeric',
  minute: 'numeric',
  hourCycle: 'h23',
});

function wallClock(instant: Date): WallClock {
  const parts: Record<string, number> = {};
  for (const part of wallFormat.formatToParts(instant)) {
    if (part.type !== 'literal') parts[part.type] = Number(part.value);
  }
  return { year: parts.year, month: parts.month, day: parts.day, hour: parts.hour % 24, minute: parts.minute };
}

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

function readBareDate(value: string): { year: number; month: number; day: number } | null {
  const match = BARE_DATE.exec(value);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const probe = new Date(Date.UTC(year, month - 1, day));
  if (probe.getUTCFullYear() !== year || probe.getUTCMonth() !== month - 1 || probe.getUTCDate() !== day) return null;
  return { year, month, day };
}

/**
 * An instant from what the service sends. A bare date ("2026-12-15") is read as noon of that day
 * at UTC−4, so it falls on the same calendar day in Santiago in summer and in winter.
 */
export function parseInstant(value: DateInput): Date | null {
  if (value === null || value === undefined || value === '') return null;
  if (typeof value === 'string') {
    const bare = readBareDate(value.trim());
    if (bare) return new Date(Date.UTC(bare.year, bare.month - 1, bare.day, 16));
    if (BARE_DATE.test(value.trim())) return null;
  }
  const instant = value instanceof Date ? new Date(value.getTime()) : new Date(value);
  return Number.isNaN(instant.getTime()) ? null : instant;
}

function withWall(value: DateInput, render: (wall: WallClock) => string): string {
  const instant = parseInstant(value);
  return instant ? render(wallClock(instant)) : MISSING;
}

/** "15-12-2026" */
export function formatDate(value: DateInput): string {
  return withWall(value, (w) => `${pad(w.day)}-${pad(w.month)}-${w.year}`);
}

/** "14:05", on a 24-hour clock. */
export function formatTime(value: DateInput): string {
  return withWall(value, (w) => `${pad(w.hour)}:${pad(w.minute)}`);
}

/** "15-12 14:05": day, month and time, for records of the last days. */
export function formatDayMonthTime(value: DateInput): string {
  return withWall(value, (w) => `${pad(w.day)}-${pad(w.month)} ${pad(w.hour)}:${pad(w.minute)}`);
}

/** "15 dic · 14:05" */
export function formatDateTime(value: DateInput): string {
  return withWall(value, (w) => `${w.day} ${MONTHS_SHORT[w.month - 1]} · ${pad(w.hour)}:${pad(w.minute)}`);
}

/** "15 dic 2026" */
export function formatDateMedium(value: DateInput): string {
  return withWall(value, (w) => `${w.day} ${MONTHS_SHORT[w.month - 1]} ${w.year}`);
}

/** "15 dic 2026 · 14:05" */
export function formatDateTimeMedium(value: DateInput): string {
  return withWall(value, (w) => `${w.day} ${MONTHS_SHORT[w.month - 1]} ${w.year} · ${pad(w.hour)}:${pad(w.minute)}`);
}

/** "15-12-2026 14:05", the compact form printed on tickets. */
export function formatDateTimeNumeric(value: DateInput): string {
  return withWall(value, (w) => `${pad(w.day)}-${pad(w.month)}-${w.year} ${pad(w.hour)}:${pad(w.minute)}`);
}

/** The calendar day ("YYYY-MM-DD") in Santiago on which an instant falls; null when unreadable. */
export function calendarDay(value: DateInput): string | null {
  const instant = parseInstant(value);
  if (!instant) return null;
  const w = wallClock(instant);
  return `${pad(w.year, 4)}-${pad(w.month)}-${pad(w.day)}`;
}

/** Today's calendar day in Santiago ("YYYY-MM-DD"). */
export function todayInSantiago(now: Date = new Date()): string {
  return calendarDay(now) as string;
}

function requireBareDate(date: string): { year: number; month: number; day: number } {
  const bare = readBareDate(date);
  if (!bare) throw new RangeError(`expected a date as YYYY-MM-DD, got "${date}"`);
  return bare;
}

/** A calendar day moved by whole days: addDays("2026-03-01", -1) → "2026-02-28". */
export function addDays(date: string, days: number): string {
  const { year, month, day } = requireBareDate(date);
  const moved = new Date(Date.UTC(year, month - 1, day + days));
  return `${pad(moved.getUTCFullYear(), 4)}-${pad(moved.getUTCMonth() + 1)}-${pad(moved.getUTCDate())}`;
}

/**
 * The first instant of a calendar day in Santiago. Found by search rather than by a fixed offset:
 * on the day summer time starts, midnight does not exist and the day begins at 01:00.
 */
function dayStartMs(date: string): number {
  const { year, month, day } = requireBareDate(date);
  const utcMidnight = Date.UTC(year, month - 1, day);
  // Santiago is always behind UTC: at UTC midnight it is still the day before there, and by
  // 14:00 UTC the day has begun.
  let before = utcMidnight;
  let after = utcMidnight + 14 * HOUR;
  while (after - before > 1) {
    const mid = Math.floor((before + after) / 2);
    if ((calendarDay(mid) as string) >= date) after = mid;
    else before = mid;
  }
  return after;
}

/** The first instant of a calendar day in Santiago, as an ISO 8601 text in UTC. */
export function dayStart(date: string): string {
  return new Date(dayStartMs(date)).toISOString();
}

export interface PeriodBounds {
  /** First instant of the first day. */
  start: string;
  /** First instant after the last day: an instant t is in the period when start ≤ t < endExclusive. */
  endExclusive: string;
}

/** The instants that a period of whole calendar days in Santiago covers, `from` and `to` included. */
export function periodBounds(from: string, to: string): PeriodBounds {
  requireBareDate(from);
  requireBareDate(to);
  if (from > to) throw new RangeError(`period starts (${from}) after it ends (${to})`);
  return { start: dayStart(from), endExclusive: dayStart(addDays(to, 1)) };
}

const wallSecondsFormat = new Intl.DateTimeFormat('en-US', {
  timeZone: BUSINESS_TIME_ZONE,
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
  hour: 'numeric',
  minute: 'numeric',
  second: 'numeric',
  hourCycle: 'h23',
});

/** What a Santiago clock shows at `instantMs`, written as if it were UTC, to the second. */
function wallAsUtcMs(instantMs: number): number {
  const parts: Record<string, number> = {};
  for (const part of wallSecondsFormat.formatToParts(new Date(instantMs))) {
    if (part.type !== 'literal') parts[part.type] = Number(part.value);
  }
  return Date.UTC(parts.year, parts.month - 1, parts.day, parts.hour % 24, parts.minute, parts.second);
}

/**
 * The instant at which a clock in Santiago showed this date and time (month 1–12); null when no
 * such date exists. When the clocks go back, the repeated hour is read as its first occurrence;
 * a time skipped when they go forward is read on the old offset, so it lands in the hour after.
 */
export function instantOfSantiagoClock(
  year: number,
  month: number,
  day: number,
  hour: number,
  minute: number,
  second: number,
): Date | null {
  const wall = Date.UTC(year, month - 1, day, hour, minute, second);
  const probe = new Date(wall);
  const fits =
    probe.getUTCFullYear() === year &&
    probe.getUTCMonth() === month - 1 &&
    probe.getUTCDate() === day &&
    probe.getUTCHours() === hour &&
    probe.getUTCMinutes() === minute &&
    probe.getUTCSeconds() === second;
  if (!fits) return null;
  // The offsets a day either side cover both readings around a change of clocks.
  const DAY = 24 * HOUR;
  const before = wall - (wallAsUtcMs(wall - DAY) - (wall - DAY));
  const after = wall - (wallAsUtcMs(wall + DAY) - (wall + DAY));
  const matching = [before, after].filter((candidate) => wallAsUtcMs(candidate) === wall);
  return new Date(matching.length > 0 ? Math.min(...matching) : before);
}
