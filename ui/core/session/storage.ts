// What the session keeps in browser storage. Storage may be refused (private modes, full quota):
// a failed write is ignored and an unreadable value counts as absent, so signing in never breaks
// on it.
import { TOKEN_STORAGE_KEY } from '../api/token';

export { TOKEN_STORAGE_KEY };
/** Never written: removed wherever the token changes hands, so no older copy of a token survives. */
export const REAL_TOKEN_STORAGE_KEY = 'quelmora.realToken';
export const SESSION_ENDED_NOTICE_KEY = 'quelmora.sessionEndedNotice';
export const SELECTED_BRANCH_KEY = 'quelmora.selectedBranchId';
export const LAST_ACTIVITY_KEY = 'quelmora.lastActivityAt';
/** "1" while the screen is locked: a reload must not open a locked screen. */
export const SCREEN_LOCKED_KEY = 'quelmora.screenLocked';
export const REMEMBERED_ACCOUNTS_KEY = 'quelmora.rememberedAccounts';
/** The sales screen's cached catalogue; it belongs to one signed-in company and goes when the session does. */
export const SALES_CATALOG_CACHE_KEY = 'quelmora.posCatalog.v2';

type Area = 'local' | 'session';

function area(which: Area): Storage | null {
  try {
    return which === 'local' ? window.localStorage : window.sessionStorage;
  } catch {
    return null;
  }
}

export function readItem(key: string, which: Area = 'local'): string | null {
  try {
    return area(which)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeItem(key: string, value: string, which: Area = 'local'): void {
  try {
    area(which)?.setItem(key, value);
  } catch {
    // Nothing to do: the value simply is not kept on this device.
  }
}

export function removeItem(key: string, which: Area = 'local'): void {
  try {
    area(which)?.removeItem(key);
  } catch {
    // As for writes.
  }
}

export function storeToken(token: string): void {
  writeItem(TOKEN_STORAGE_KEY, token);
}

/** Clears both token keys. */
export function clearStoredToken(): void {
  removeItem(TOKEN_STORAGE_KEY);
  removeItem(REAL_TOKEN_STORAGE_KEY);
}

export function storeSessionEndedNotice(message: string): void {
  writeItem(SESSION_ENDED_NOTICE_KEY, message, 'session');
}

/** The notice of the last session the service ended, removed as it is read so it shows once. */
export function takeSessionEndedNotice(): string | null {
  const message = readItem(SESSION_ENDED_NOTICE_KEY, 'session');
  if (message !== null) removeItem(SESSION_ENDED_NOTICE_KEY, 'session');
  return message === '' ? null : message;
}

/** The branch an owner chose on this device, when the stored text is a positive whole number. */
export function readStoredBranchId(): number | null {
  const text = readItem(SELECTED_BRANCH_KEY);
  if (text === null || !/^\d+$/.test(text.trim())) return null;
  const id = Number(text.trim());
  return Number.isSafeInteger(id) && id > 0 ? id : null;
}

export function storeBranchId(id: number): void {
  writeItem(SELECTED_BRANCH_KEY, String(id));
}

export function markActivityNow(now: number = Date.now()): void {
  writeItem(LAST_ACTIVITY_KEY, String(now));
}

export function clearLastActivity(): void {
  removeItem(LAST_ACTIVITY_KEY);
}

/** The last activity, or null when none is stored or the stored text is not a time. */
export function readLastActivity(): number | null {
  const text = readItem(LAST_ACTIVITY_KEY);
  if (text === null || !/^\d+$/.test(text.trim())) return null;
  const at = Number(text.trim());
  return Number.isSafeInteger(at) ? at : null;
}

export function storeScreenLocked(locked: boolean): void {
  if (locked) writeItem(SCREEN_LOCKED_KEY, '1');
  else removeItem(SCREEN_LOCKED_KEY);
}

export function readScreenLocked(): boolean {
  return readItem(SCREEN_LOCKED_KEY) === '1';
}

/** Heard by the sales catalogue cache, which also drops its copy in memory and any load on its way. */
export const SALES_CATALOG_DROPPED_EVENT = 'quelmora:pos-catalog-dropped';

export function dropSalesCatalogCache(): void {
  removeItem(SALES_CATALOG_CACHE_KEY);
  window.dispatchEvent(new Event(SALES_CATALOG_DROPPED_EVENT));
}
