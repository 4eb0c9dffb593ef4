// Products that are variants of one another (sizes, colours) share one tile on the counter, unless
// the search pointed at one of them by its code.
import { formatMoney } from '../../core/money';
import type { PosProduct, VariantGroup } from '../types';
import type { Listing, SearchEntry } from './search';
import { availableThousandthsIn, totalAvailableThousandths } from './stock';

/** A score from which a listed product stands on its own tile: the search hit its code. */
export const STRONG_SCORE = 60;

export type GridItem =
  | { kind: 'product'; product: PosProduct; entry: SearchEntry }
  | { kind: 'group'; group: VariantGroup; members: PosProduct[] };

/** What grouping needs from the catalogue, worked out once per catalogue. */
export interface VariantIndex {
  groups: Map<number, VariantGroup>;
  /** Active products of the whole catalogue per group, in catalogue order. */
  members: Map<number, PosProduct[]>;
}

export function buildVariantIndex(products: readonly PosProduct[], groups: readonly VariantGroup[]): VariantIndex {
  const byId = new Map<number, VariantGroup>();
  for (const group of groups) byId.set(group.id, group);
  const members = new Map<number, PosProduct[]>();
  for (const product of products) {
    const groupId = product.variant_group_id;
    if (groupId === null || groupId === undefined || product.is_active === false) continue;
    const list = members.get(groupId);
    if (list) list.push(product);
    else members.set(groupId, [product]);
  }
  return { groups: byId, members };
}

/** The grid's entries for a listing: products, and one tile per variant group where it applies. */
export function groupListing(listing: Listing, index: VariantIndex, enabled: boolean): GridItem[] {
  const { entries, scores, emptySearch } = listing;
  if (!enabled || index.groups.size === 0) {
    return entries.map((entry) => ({ kind: 'product', product: entry.product, entry }));
  }
  const strong = (i: number) => !emptySearch && scores[i] >= STRONG_SCORE;
  const weakCount = new Map<number, number>();
  for (let i = 0; i < entries.length; i++) {
    const groupId = entries[i].product.variant_group_id;
    if (groupId === null || groupId === undefined || strong(i)) continue;
    weakCount.set(groupId, (weakCount.get(groupId) ?? 0) + 1);
  }
  const placed = new Set<number>();
  const items: GridItem[] = [];
  for (let i = 0; i < entries.length; i++) {
    const entry = entries[i];
    const groupId = entry.product.variant_group_id;
    if (groupId === null || groupId === undefined || strong(i)) {
      items.push({ kind: 'product', product: entry.product, entry });
      continue;
    }
    if (placed.has(groupId)) continue;
    const group = index.groups.get(groupId);
    if (!group || (weakCount.get(groupId) ?? 0) < 2) {
      items.push({ kind: 'product', product: entry.product, entry });
      continue;
    }
    placed.add(groupId);
    items.push({ kind: 'group', group, members: index.members.get(groupId) ?? [entry.product] });
  }
  return items;
}

const VOWEL_END = /[aeiouáéíóúü]$/i;
const UNCHANGED_END = /[sxz]$/i;

/** The axis name for a count of members: "1 talla", "3 tallas", "2 colores", "4 variantes". */
export function pluralAxis(axisLabel: string | null | undefined, count: number): string {
  const label = (axisLabel?.trim() || 'variante').toLowerCase();
  if (count === 1 || UNCHANGED_END.test(label)) return label;
  return VOWEL_END.test(label) ? `${label}s` : `${label}es`;
}

/** The axis as a title names it: "talla", or "variante" when the group has none. */
export function axisName(group: VariantGroup): string {
  return group.axis_label?.trim().toLowerCase() || 'variante';
}

/** "$9.990", or "$9.990 – $12.990" when the members' prices differ. */
export function priceRange(members: readonly PosProduct[]): string {
  if (members.length === 0) return '';
  let low = members[0].price;
  let high = members[0].price;
  for (const member of members) {
    low = Math.min(low, member.price);
    high = Math.max(high, member.price);
  }
  return low === high ? formatMoney(low) : `${formatMoney(low)} – ${formatMoney(high)}`;
}

export interface GroupSummary {
  countLabel: string;
  stockText: string;
  price: string;
  disabled: boolean;
  imageUrl: string | null;
}

/** What a group's tile says, for the branch the sale is made in. */
export function groupSummary(
  group: VariantGroup,
  members: readonly PosProduct[],
  branchId: number | null,
): GroupSummary {
  let withStock = 0;
  let here = 0;
  let total = 0;
  for (const member of members) {
    const memberTotal = totalAvailableThousandths(member);
    if (memberTotal > 0) withStock += 1;
    here += availableThousandthsIn(member, branchId);
    total += memberTotal;
  }
  const others = total - here;
  return {
    countLabel: `${members.length} ${pluralAxis(group.axis_label, members.length)}`,
    stockText: withStock > 0 ? `${withStock} con stock` : 'Sin stock',
    price: priceRange(members),
    disabled: here < 1000 && others < 1000,
    imageUrl: members.find((member) => member.image_url)?.image_url ?? null,
  };
}

const NUMBER = /^\s*-?\d+(?:[.,]\d+)?\s*$/;
const collator = new Intl.Collator('es', { numeric: true });

function numericValue(value: string): number | null {
  return NUMBER.test(value) ? Number(value.replace(',', '.')) : null;
}

/** Members in the order the picker shows them: by value, as numbers when both are numbers. */
export function sortMembers(members: readonly PosProduct[]): PosProduct[] {
  return [...members].sort((a, b) => {
    const va = a.variant_value ?? '';
    const vb = b.variant_value ?? '';
    const na = numericValue(va);
    const nb = numericValue(vb);
    if (na !== null && nb !== null) return na - nb;
    return collator.compare(va, vb);
  });
}
