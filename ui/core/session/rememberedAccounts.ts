// Accounts that signed in on this device, offered by the sign-in page so a shared counter computer
// needs a tap rather than a typed address.
import type { Company, User } from '../api/auth';
import { shownCompanyName } from './names';
import { REMEMBERED_ACCOUNTS_KEY, readItem, writeItem } from './storage';

export const MAX_REMEMBERED_ACCOUNTS = 6;

export interface RememberedAccount {
  /** Trimmed and lower-cased. */
  email: string;
  full_name: string;
  company_name: string | null;
  /** Milliseconds since 1970. */
  last_login_at: number;
}

function normaliseEmail(email: string): string {
  return email.trim().toLowerCase();
}

function readEntry(value: unknown): RememberedAccount | null {
  if (typeof value !== 'object' || value === null) return null;
  const entry = value as Record<string, unknown>;
  if (typeof entry.email !== 'string' || typeof entry.full_name !== 'string') return null;
  const email = normaliseEmail(entry.email);
  if (email === '') return null;
  return {
    email,
    full_name: entry.full_name,
    company_name: typeof entry.company_name === 'string' ? entry.company_name : null,
    last_login_at: typeof entry.last_login_at === 'number' ? entry.last_login_at : 0,
  };
}

/** The remembered accounts, newest sign-in first. */
export function readRememberedAccounts(): RememberedAccount[] {
  const text = readItem(REMEMBERED_ACCOUNTS_KEY);
  if (text === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const accounts: RememberedAccount[] = [];
  for (const value of parsed) {
    const entry = readEntry(value);
    if (entry && !accounts.some((a) => a.email === entry.email)) accounts.push(entry);
  }
  return accounts;
}

function writeAccounts(accounts: RememberedAccount[]): void {
  writeItem(REMEMBERED_ACCOUNTS_KEY, JSON.stringify(accounts));
}

/** Puts the account that just signed in at the top, replacing its older entry whatever its letter case. */
export function rememberAccount(user: User, company: Company | null, now: number = Date.now()): void {
  if (typeof user.email !== 'string') return;
  const email = normaliseEmail(user.email);
  if (email === '') return;
  const name = typeof user.full_name === 'string' ? user.full_name.trim() : '';
  const entry: RememberedAccount = {
    email,
    full_name: name === '' ? email : name,
    company_name: company ? shownCompanyName(company) : null,
    last_login_at: now,
  };
  const others = readRememberedAccounts().filter((a) => a.email !== email);
  writeAccounts([entry, ...others].slice(0, MAX_REMEMBERED_ACCOUNTS));
}

/** Removes an account from this device's list and answers the list that remains. */
export function forgetAccount(email: string): RememberedAccount[] {
  const key = normaliseEmail(email);
  const remaining = readRememberedAccounts().filter((a) => a.email !== key);
  writeAccounts(remaining);
  return remaining;
}
