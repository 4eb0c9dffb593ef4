// Which branches the inventory shows: the user may hide some, remembered on this device. At least
// one stays visible; a remembered set that would hide every branch shows them all.
import type { ShowFilter, StockBranch } from './types';

export const HIDDEN_BRANCHES_KEY = 'quelmora.inventoryHiddenBranches';

/** The remembered hidden branch ids; anything unreadable counts as none. */
export function readHiddenBranches(): number[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(HIDDEN_BRANCHES_KEY) ?? '[]');
    if (!Array.isArray(parsed)) return [];
    return parsed.filter((id): id is number => typeof id === 'number' && Number.isInteger(id));
  } catch {
    return [];
  }
}

export function writeHiddenBranches(ids: number[]): void {
  try {
    if (ids.length === 0) localStorage.removeItem(HIDDEN_BRANCHES_KEY);
    else localStorage.setItem(HIDDEN_BRANCHES_KEY, JSON.stringify(ids));
  } catch {
    // Storage may be full or blocked; the choice then lasts for this visit only.
  }
}

/** The hidden ids that name existing branches; none when they would hide them all. */
export function effectiveHidden(hidden: number[], branches: StockBranch[]): number[] {
  const known = hidden.filter((id) => branches.some((branch) => branch.id === id));
  return known.length >= branches.length ? [] : known;
}

/** Hides or shows one branch; null when that would hide the last visible one. */
export function toggleBranch(hidden: number[], id: number, branches: StockBranch[]): number[] | null {
  const current = effectiveHidden(hidden, branches);
  if (current.includes(id)) return current.filter((other) => other !== id);
  const next = [...current, id];
  return next.length >= branches.length ? null : next;
}

export function visibleBranches(hidden: number[], branches: StockBranch[]): StockBranch[] {
  const current = effectiveHidden(hidden, branches);
  return branches.filter((branch) => !current.includes(branch.id));
}

/** "Centro", "Centro y Mall", "Centro, Mall y Bodega". */
export function joinNames(names: string[]): string {
  if (names.length <= 1) return names[0] ?? '';
  return `${names.slice(0, -1).join(', ')} y ${names[names.length - 1]}`;
}

/** The branch menu's button while some branch is hidden. */
export function branchButtonLabel(visible: StockBranch[], total: number): string {
  if (visible.length === 1) return visible[0].name;
  return `${visible.length} de ${total} sucursales`;
}

/** The first words of the notice above the list. */
export function noticeHead(visible: StockBranch[], total: number): string {
  if (visible.length <= 2) return `Viendo solo ${joinNames(visible.map((branch) => branch.name))}`;
  return `Viendo ${visible.length} de ${total} sucursales`;
}

export type NoticeTail = { text: string; showWhich: boolean };

/** What the notice says after its head. */
export function noticeTail(show: ShowFilter, hiddenHere: number): NoticeTail {
  if (show === 'no_stock')
    return { text: 'Mostrando lo que está en cero acá — lo que hay que reponer.', showWhich: false };
  if (hiddenHere === 1) return { text: '1 producto no tiene stock acá y quedó fuera de la lista.', showWhich: true };
  if (hiddenHere > 1) {
    return { text: `${hiddenHere} productos no tienen stock acá y quedaron fuera de la lista.`, showWhich: true };
  }
  return { text: 'El stock de las otras sucursales no se está mostrando.', showWhich: false };
}

/** The text in place of an empty list, and whether it offers to show every branch. */
export function emptyListText(
  show: ShowFilter,
  visible: StockBranch[] | null,
  hiddenHere: number,
): { text: string; offerAll: boolean } {
  const names = visible ? joinNames(visible.map((branch) => branch.name)) : '';
  if (show === 'no_stock') {
    return {
      text: visible ? `Nada en cero en ${names}: está todo con stock.` : 'No hay productos en cero.',
      offerAll: false,
    };
  }
  if (visible && hiddenHere > 0) {
    const rest = hiddenHere === 1 ? 'hay 1 producto que coincide' : `hay ${hiddenHere} productos que coinciden`;
    return {
      text: `Nada de esto tiene stock en ${names}, pero ${rest} en las sucursales que desmarcaste.`,
      offerAll: true,
    };
  }
  return { text: 'No hay productos que coincidan con tu búsqueda.', offerAll: false };
}
