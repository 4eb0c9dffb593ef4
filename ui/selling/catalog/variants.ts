// Products that are variants of one another (sizes, colours) share one tile on the counter, unless
// the search pointed at one of them by its code.
import { formatMoney } from '../../core/money';
import type { PosProduct, VariantGroup } from '../types';
import type { Listing, ListingWalk, SearchEntry, SearchIndex } from './search';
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
  /** For each catalogue position, a small number standing for its group, or -1 without one. */
  slotOf: Int32Array;
  /** For each slot, the group the catalogue describes, if it does. */
  slotGroups: Array<VariantGroup | undefined>;
  slotIds: number[];
}

export function buildVariantIndex(products: readonly PosProduct[], groups: readonly VariantGroup[]): VariantIndex {
  const byId = new Map<number, VariantGroup>();
  for (const group of groups) byId.set(group.id, group);
  const members = new Map<number, PosProduct[]>();
  const slotOf = new Int32Array(products.length).fill(-1);
  const slots = new Map<number, number>();
  const slotIds: number[] = [];
  products.forEach((product, position) => {
    const groupId = product.variant_group_id;
    if (groupId === null || groupId === undefined) return;
    let slot = slots.get(groupId);
    if (slot === undefined) {
      slot = slotIds.length;
      slots.set(groupId, slot);
      slotIds.push(groupId);
    }
    slotOf[position] = slot;
    if (product.is_active === false) return;
    const list = members.get(groupId);
    if (list) list.push(product);
    else members.set(groupId, [product]);
  });
  return { groups: byId, members, slotOf, slotGroups: slotIds.map((id) => byId.get(id)), slotIds };
}

export interface Grid {
  /** The first entries of the grid, as many as asked for. */
  items: GridItem[];
  /** How many entries the whole grid has. */
  total: number;
}

/**
 * The grid's entries for a listing: products, and one tile per variant group where it applies.
 * Only the first `limit` entries are built; the rest are only counted.
 */
export function groupListing(listing: Listing, index: VariantIndex, enabled: boolean, limit = Infinity): Grid {
  const { order, scores, emptySearch } = listing;
  const { entries } = listing.index;
  const items: GridItem[] = [];
  const own = (position: number) => {
    items.push({ kind: 'product', product: entries[position].product, entry: entries[position] });
  };
  if (!enabled || index.groups.size === 0) {
    for (let i = 0; i < order.length && items.length < limit; i++) own(order[i]);
    return { items, total: order.length };
  }
  const { slotOf, slotGroups, slotIds } = index;
  const strongFrom = emptySearch ? 256 : STRONG_SCORE;
  const weakCount = new Int32Array(slotIds.length);
  for (let i = 0; i < order.length; i++) {
    const slot = slotOf[order[i]];
    if (slot >= 0 && scores[i] < strongFrom) weakCount[slot] += 1;
  }
  const tiled = (slot: number) => slotGroups[slot] !== undefined && weakCount[slot] >= 2;
  // Every listed product is an entry of its own, except the weak members of a tiled group, which
  // share the group's one tile.
  let total = order.length;
  for (let slot = 0; slot < slotIds.length; slot++) if (tiled(slot)) total += 1 - weakCount[slot];

  const placed = new Uint8Array(slotIds.length);
  for (let i = 0; i < order.length && items.length < limit; i++) {
    const position = order[i];
    const slot = slotOf[position];
    if (slot < 0 || scores[i] >= strongFrom || !tiled(slot)) own(position);
    else if (placed[slot] === 0) {
      placed[slot] = 1;
      const group = slotGroups[slot] as VariantGroup;
      items.push({ kind: 'group', group, members: index.members.get(slotIds[slot]) ?? [entries[position].product] });
    }
  }
  return { items, total };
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

/** The grid of what the counter lists for a keystroke (the listing knows its own catalogue). */
export function gridFor(
  listing: ListingWalk,
  _search: SearchIndex,
  index: VariantIndex,
  enabled: boolean,
  limit: number,
): Grid {
  return groupListing(listing.listing(), index, enabled, limit);
}
