// Where each pending line stands: the path it follows, the next step, which branch has to act,
// and how the lines gather into orders and sections. The service checks the same order of steps.
import type { PendingLine } from './api';

export type Path = 'transfer' | 'pickup' | 'shipping';

export const STEP_NAMES: Record<string, string> = {
  to_transfer: 'Por trasladar',
  in_transit: 'En camino',
  to_prepare: 'Por preparar',
  packed: 'Preparado',
  ready: 'Listo para retirar',
  shipped: 'Despachado',
  delivered: 'Entregado',
};

const PATHS: Record<Path, string[]> = {
  transfer: ['to_transfer', 'in_transit', 'ready', 'delivered'],
  pickup: ['to_prepare', 'ready', 'delivered'],
  shipping: ['to_prepare', 'packed', 'shipped'],
};

export function pathOf(line: Pick<PendingLine, 'delivery_method' | 'fulfillment_step'>): Path {
  if (line.delivery_method === 'shipping') return 'shipping';
  if (line.fulfillment_step === 'to_transfer' || line.fulfillment_step === 'in_transit') return 'transfer';
  return 'pickup';
}

export function trackerSteps(line: Pick<PendingLine, 'delivery_method' | 'fulfillment_step'>): string[] {
  return PATHS[pathOf(line)];
}

export interface NextAction {
  /** The step sent, or "deliver" for the hand-over. */
  step: string;
  button: string;
  sending: string;
}

export function nextAction(line: Pick<PendingLine, 'delivery_method' | 'fulfillment_step'>): NextAction | null {
  switch (line.fulfillment_step) {
    case 'to_transfer':
      return { step: 'in_transit', button: 'Entregué para traslado', sending: 'Anotando…' };
    case 'in_transit':
      return { step: 'ready', button: 'Recibí y guardé', sending: 'Guardando…' };
    case 'to_prepare':
      return {
        step: line.delivery_method === 'shipping' ? 'packed' : 'ready',
        button: 'Ya está preparado',
        sending: 'Anotando…',
      };
    case 'packed':
      return { step: 'shipped', button: 'Ya lo despaché', sending: 'Anotando…' };
    case 'ready':
      return { step: 'deliver', button: 'Ya se lo entregué', sending: 'Anotando…' };
    default:
      return null;
  }
}

/** The last action of a path ends the line; inside an order it waits for the whole order. */
export function isFinalAction(action: NextAction | null): boolean {
  return action !== null && (action.step === 'shipped' || action.step === 'deliver');
}

export function actingBranch(line: PendingLine): { id: number | null; name: string | null } {
  const stockOrSale = {
    id: line.stock_branch_id ?? line.sale_branch_id ?? null,
    name: line.stock_branch_id ? (line.stock_branch_name ?? null) : (line.sale_branch_name ?? null),
  };
  const pickup = { id: line.pickup_branch_id ?? null, name: line.pickup_branch_name ?? null };
  switch (line.fulfillment_step) {
    case 'to_transfer':
      return stockOrSale;
    case 'in_transit':
    case 'ready':
      return pickup;
    default:
      if (line.delivery_method === 'pickup') return pickup.id !== null ? pickup : stockOrSale;
      return stockOrSale;
  }
}

export interface Actor {
  role: string;
  default_branch_id?: number | null;
}

export function mayAct(line: PendingLine, user: Actor): boolean {
  if (user.role === 'owner') return true;
  const branch = actingBranch(line).id;
  return branch === null || branch === (user.default_branch_id ?? null);
}

/** What a user who may not act is told instead of the button. */
export function waitingText(line: PendingLine): string {
  const branch = actingBranch(line).name ?? 'el otro local';
  switch (line.fulfillment_step) {
    case 'to_transfer':
      return `${branch} tiene que despacharlo.`;
    case 'in_transit':
      return `Va en camino a ${branch}.`;
    case 'ready':
      return `${branch} se lo entrega a la clienta.`;
    default:
      return `${branch} lo está preparando.`;
  }
}

export const SECTIONS = [
  {
    step: 'to_transfer',
    title: 'Por trasladar',
    hint: 'El producto está en otro local. Hay que llevarlo al de retiro.',
  },
  {
    step: 'in_transit',
    title: 'En camino',
    hint: 'Ya salieron de su local y todavía no llegan al otro. No suman a ningún inventario.',
  },
  {
    step: 'to_prepare',
    title: 'Por preparar',
    hint: 'Separar el producto con el nombre de la clienta, o dejarlo en su caja.',
  },
  { step: 'packed', title: 'Listos para despachar', hint: 'Empaquetados, esperando al courier.' },
  { step: 'ready', title: 'Listos para retirar', hint: 'Guardados y esperando a que la clienta pase.' },
] as const;

const SECTION_ORDER: string[] = SECTIONS.map((section) => section.step);

function sectionIndex(step: string | null | undefined): number {
  const index = SECTION_ORDER.indexOf(step ?? '');
  return index === -1 ? SECTION_ORDER.indexOf('ready') : index;
}

export interface OrderGroup {
  saleId: number;
  lines: PendingLine[];
}

/** Lines gathered by sale, in order of first appearance, each order under its earliest step. */
export function groupIntoSections(lines: PendingLine[]): Array<{ step: string; groups: OrderGroup[] }> {
  const groups: OrderGroup[] = [];
  const bySale = new Map<number, OrderGroup>();
  for (const line of lines) {
    let group = bySale.get(line.sale_id);
    if (!group) {
      group = { saleId: line.sale_id, lines: [] };
      bySale.set(line.sale_id, group);
      groups.push(group);
    }
    group.lines.push(line);
  }
  const sections = SECTION_ORDER.map((step) => ({ step, groups: [] as OrderGroup[] }));
  for (const group of groups) {
    const earliest = Math.min(...group.lines.map((line) => sectionIndex(line.fulfillment_step)));
    sections[earliest].groups.push(group);
  }
  return sections;
}

/** Where a line is going, so that orders bound for the same place can travel together. */
export function destinationOf(line: PendingLine): string | null {
  if (line.delivery_method === 'pickup' && line.pickup_branch_id) return `pickup:${line.pickup_branch_id}`;
  if (line.delivery_method === 'shipping' && line.shipping_address) {
    const address = line.shipping_address.trim().toLowerCase().replace(/\s+/g, ' ');
    return address === '' ? null : `envio:${address}`;
  }
  return null;
}

/** The destinations that more than one sale is going to. */
export function sharedDestinations(lines: PendingLine[]): Set<string> {
  const sales = new Map<string, Set<number>>();
  for (const line of lines) {
    const destination = destinationOf(line);
    if (!destination) continue;
    const set = sales.get(destination) ?? new Set<number>();
    set.add(line.sale_id);
    sales.set(destination, set);
  }
  return new Set([...sales].filter(([, ids]) => ids.size > 1).map(([destination]) => destination));
}

/** A line counts as prepared inside an order when only its last action is left. */
export function isPrepared(line: PendingLine): boolean {
  const action = nextAction(line);
  return action === null || isFinalAction(action);
}

/** The order's message after sending its last action to each line, stopping at the first failure. */
export function orderResultText(total: number, done: number, failure: string | null, singleText: string): string {
  if (failure !== null) {
    return done > 0 ? `${failure} Alcanzaron a quedar ${done} de ${total}; las demás siguen pendientes.` : failure;
  }
  return total === 1 ? singleText : `Anotado: el pedido salió completo, con sus ${total} productos.`;
}

export function stepDoneText(step: string, productName: string): string {
  switch (step) {
    case 'deliver':
      return `${productName} entregado.`;
    case 'in_transit':
      return 'Anotado: el producto va en camino. Todavía no suma al inventario del otro local.';
    case 'ready':
      return 'Listo. El producto quedó guardado y esperando a la clienta.';
    case 'packed':
      return 'Anotado: el producto quedó preparado.';
    case 'shipped':
      return 'Despachado. El producto salió del inventario.';
    default:
      return 'Anotado.';
  }
}

/** The pickup message, with the customer's first name and the branch when known. */
export function pickupMessage(line: PendingLine): string {
  const first = line.customer_name?.trim().split(/\s+/)[0];
  const greeting = first ? `Hola ${first}` : 'Hola';
  const where = line.pickup_branch_name ? ` en ${line.pickup_branch_name}` : '';
  return `${greeting}, tu ${line.product_name} ya está listo para retirar${where}. Te esperamos cuando puedas pasar.`;
}

export function whatsappAddress(phone: string, text: string): string {
  const digits = phone.replace(/[^\d+]/g, '').replace(/\+/g, '');
  return `https://wa.me/${digits}?text=${encodeURIComponent(text)}`;
}
