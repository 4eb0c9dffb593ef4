// Who is credited with the sale ("Atiende").
import type { Seller } from '../api';

export type SellerSelectionMode = 'required' | 'preselected' | 'silent';

export function sellerSelectionMode(value: unknown): SellerSelectionMode {
  return value === 'preselected' || value === 'silent' ? value : 'required';
}

const byName = new Intl.Collator('es', { sensitivity: 'base' });

export function sortSellers(sellers: readonly Seller[]): Seller[] {
  return [...sellers].sort((a, b) => byName.compare(a.full_name ?? '', b.full_name ?? ''));
}

/** The seller chosen on entering: the only one; else the user, unless the company wants a choice every time. */
export function defaultSeller(
  sellers: readonly Seller[],
  mode: SellerSelectionMode,
  userId: number | null,
): number | null {
  if (sellers.length === 1) return sellers[0].id;
  if (mode !== 'required' && userId !== null && sellers.some((seller) => seller.id === userId)) return userId;
  return null;
}

/** "Ana Soto (Admin)" for an owner. */
export function sellerLabel(seller: Seller): string {
  const name = seller.full_name ?? '';
  return seller.role === 'owner' ? `${name} (Admin)` : name;
}

export const SELLER_REQUIRED_MESSAGE = 'Selecciona quién atendió antes de cobrar.';
