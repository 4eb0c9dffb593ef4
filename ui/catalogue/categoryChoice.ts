// The categories a product belongs to, one of them primary. Names typed are matched to existing
// categories without regard to accents or case, so "anillos" joins "Anillos".
import { normalizeText } from '../selling/catalog/normalize';
import type { CategoryEntry } from './types';

const MAX_SUGGESTIONS = 8;

export function categorySuggestions(all: string[], chosen: CategoryEntry[], typed: string): string[] {
  const taken = new Set(chosen.map((entry) => normalizeText(entry.name.trim())));
  const wanted = normalizeText(typed.trim());
  return all
    .filter((name) => !taken.has(normalizeText(name.trim())))
    .filter((name) => wanted === '' || normalizeText(name).includes(wanted))
    .slice(0, MAX_SUGGESTIONS);
}

/** The existing category a typed text names, if any. */
export function existingCategory(all: string[], typed: string): string | undefined {
  const wanted = normalizeText(typed.trim());
  return all.find((name) => normalizeText(name.trim()) === wanted);
}

export function addCategory(chosen: CategoryEntry[], typed: string, all: string[]): CategoryEntry[] {
  const text = typed.trim();
  if (text === '') return chosen;
  const name = existingCategory(all, text) ?? text;
  if (chosen.some((entry) => normalizeText(entry.name.trim()) === normalizeText(name))) return chosen;
  return [...chosen, { name, is_primary: chosen.length === 0 }];
}

export function removeCategory(chosen: CategoryEntry[], name: string): CategoryEntry[] {
  const rest = chosen.filter((entry) => entry.name !== name);
  if (rest.length > 0 && !rest.some((entry) => entry.is_primary)) rest[0] = { ...rest[0], is_primary: true };
  return rest;
}

export function makePrimary(chosen: CategoryEntry[], name: string): CategoryEntry[] {
  return chosen.map((entry) => ({ name: entry.name, is_primary: entry.name === name }));
}
