// How long ago a session was last used, as the session list says it: seconds, minutes, hours and
// days for the last month, the date after that. A time slightly ahead of this computer's clock
// reads as just now.
import { formatDateMedium, parseInstant } from '../dates';

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

function ago(n: number, one: string, many: string): string {
  return `hace ${n} ${n === 1 ? one : many}`;
}

/** The age of `lastSeen` at `now`; null when the time cannot be read. */
export function sessionAge(lastSeen: string | null | undefined, now: number = Date.now()): string | null {
  const seen = parseInstant(lastSeen);
  if (!seen) return null;
  const elapsed = now - seen.getTime();
  if (elapsed < MINUTE) return 'hace unos segundos';
  if (elapsed < HOUR) return ago(Math.floor(elapsed / MINUTE), 'minuto', 'minutos');
  if (elapsed < DAY) return ago(Math.floor(elapsed / HOUR), 'hora', 'horas');
  const days = Math.floor(elapsed / DAY);
  if (days <= 29) return ago(days, 'día', 'días');
  return formatDateMedium(seen);
}
