// The quick +/− popover of a branch's stock: what may be taken (never what is reserved), the
// amount the buttons step to, its texts and the toast after applying. Amounts are stored units
// (units, or thousandths for bulk) so that stepping a bulk amount stays exact.
import { formatQuantity, type SaleMode } from '../core/quantity';
import { readStockAmount, storedText } from './stockQuantity';

/** The lowest delta allowed: −(quantity − reserved), or 0 when that is already negative. */
export function adjustFloor(quantity: number, reserved: number): number {
  const available = quantity - reserved;
  return available > 0 ? -available : 0;
}

export interface AdjustReading {
  /** What was typed, as a number (0 for nothing, a sign alone, or text that is not a number). */
  typed: number;
  /** What will be applied: the typed amount raised to the floor. */
  delta: number;
  /** A unit amount written with a point or a decimal, refused instead of read. */
  problem: string | null;
}

export function readAdjustment(text: string, saleMode: SaleMode, floor: number): AdjustReading {
  const reading = readStockAmount(text, saleMode, true);
  if (reading.kind === 'amount')
    return { typed: reading.stored, delta: Math.max(reading.stored, floor), problem: null };
  const problem = reading.kind === 'invalid' && /\d[.,]/.test(text) && saleMode === 'unit' ? reading.message : null;
  return { typed: 0, delta: 0, problem };
}

/** The field after a press of "−" or "+": a sign (− is U+2212) and the size, or empty for 0. */
export function steppedText(typed: number, step: 1 | -1, saleMode: SaleMode): string {
  const next = typed + step * (saleMode === 'bulk' ? 1000 : 1);
  if (next === 0) return '';
  return `${next > 0 ? '+' : '\u2212'}${storedText(Math.abs(next), saleMode)}`;
}

/** Hold-to-repeat: the first repeat after 350 ms, then 220 ms shrinking by 20 ms a step, never under 45 ms. */
export function repeatDelay(step: number): number {
  if (step <= 0) return 350;
  return Math.max(45, 220 - (step - 1) * 20);
}

function numberText(stored: number, saleMode: SaleMode): string {
  return saleMode === 'bulk' ? formatQuantity(stored) : String(stored);
}

export function adjustHeader(quantity: number, reserved: number, saleMode: SaleMode): string {
  if (reserved > 0) {
    return `Disponible: ${numberText(quantity - reserved, saleMode)} · ${numberText(reserved, saleMode)} reservado`;
  }
  return `Stock actual: ${numberText(quantity, saleMode)}`;
}

/** The status line, its tone, and the reserved warning when the typed amount went below the floor. */
export function adjustStatus(
  quantity: number,
  reserved: number,
  reading: AdjustReading,
  saleMode: SaleMode,
): { text: string; tone: 'up' | 'down' | 'none'; warning: string | null } {
  const warning =
    reserved > 0 && reading.typed < adjustFloor(quantity, reserved)
      ? `No puedes descontar lo reservado (${numberText(reserved, saleMode)} en un pedido pendiente).`
      : null;
  if (reading.delta === 0) return { text: 'Escribe o usa + / −', tone: 'none', warning };
  const rest = numberText(quantity + reading.delta - reserved, saleMode);
  const text = `Queda en ${rest}${reserved > 0 ? ` · ${numberText(reserved, saleMode)} reservado` : ''}`;
  return { text, tone: reading.delta > 0 ? 'up' : 'down', warning };
}

/** "+{delta} en {branch}" or "{delta} en {branch}"; fractions with two decimals and a comma. */
export function adjustToast(delta: number, saleMode: SaleMode, branchName: string): string {
  const value = saleMode === 'bulk' ? delta / 1000 : delta;
  const text = Number.isInteger(value) ? String(value) : value.toFixed(2).replace('.', ',');
  return `${value > 0 ? '+' : ''}${text} en ${branchName}`;
}

/** Where the popover opens: above a button far enough down the window, else below; kept inside the window. */
export function popoverPlacement(
  button: { top: number; bottom: number; left: number },
  windowWidth: number,
): { top: number; left: number; above: boolean } {
  const above = button.top > 200;
  const left = Math.min(Math.max(button.left, 8), windowWidth - 210);
  return { top: above ? button.top : button.bottom, left: Math.max(8, left), above };
}
