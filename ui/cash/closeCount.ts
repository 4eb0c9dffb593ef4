// The count at the close: the drawer counted as one total or bill by bill, and how far it is from
// what the service expected, measured against the tolerance that applied to the session.
import { formatMoney } from '../core/money';

/** Bills and coins counted at the close, largest first. */
export const DENOMINATIONS = [20000, 10000, 5000, 2000, 1000, 500, 100, 50, 10] as const;

/** Count per denomination, keyed by the denomination as text; null where nothing was typed. */
export type DenominationCounts = Readonly<Record<string, number | null>>;

export function denominationTotal(counts: DenominationCounts): number {
  return DENOMINATIONS.reduce((sum, value) => sum + value * (counts[String(value)] ?? 0), 0);
}

/** The counts as the service keeps them: denomination text → count, counts of 0 left out. */
export function denominationsBody(counts: DenominationCounts): Record<string, number> {
  const body: Record<string, number> = {};
  for (const value of DENOMINATIONS) {
    const count = counts[String(value)] ?? 0;
    if (count > 0) body[String(value)] = count;
  }
  return body;
}

export function anyDenominationTyped(counts: DenominationCounts): boolean {
  return DENOMINATIONS.some((value) => counts[String(value)] !== null && counts[String(value)] !== undefined);
}

export type DifferenceSize = 'zero' | 'within' | 'above';

export interface CountDifference {
  /** counted − expected */
  amount: number;
  size: DifferenceSize;
}

/** A difference up to the tolerance counts as balanced; a missing tolerance tolerates nothing. */
export function countDifference(
  counted: number,
  expected: number,
  tolerance: number | null | undefined,
): CountDifference {
  const amount = counted - expected;
  const allowed = typeof tolerance === 'number' && Number.isFinite(tolerance) ? tolerance : 0;
  if (amount === 0) return { amount, size: 'zero' };
  return { amount, size: Math.abs(amount) > allowed ? 'above' : 'within' };
}

export interface DifferenceTexts {
  headline: string;
  detail: string | null;
}

export function differenceTexts(difference: CountDifference, counted: number, expected: number): DifferenceTexts {
  const { amount, size } = difference;
  const shown = formatMoney(Math.abs(amount));
  if (size === 'zero') return { headline: 'El efectivo coincide con lo esperado.', detail: null };
  if (size === 'within') {
    return {
      headline: `${amount > 0 ? 'Sobraron' : 'Faltaron'} ${shown} en el cajón. Pasa; queda anotado.`,
      detail: null,
    };
  }
  return {
    headline: amount > 0 ? `Hay ${shown} de más en el cajón.` : `Faltan ${shown} en el cajón.`,
    detail: `Esperaba ${formatMoney(expected)} y contaste ${formatMoney(counted)}. Vuelve a contar antes de escribir: casi siempre aparece.`,
  };
}

export interface CloseReadiness {
  /** A total was typed, or at least one denomination. */
  hasValue: boolean;
  counted: number | null;
  differenceSize: DifferenceSize | null;
  notes: string;
  /** The account is shared by several people, so the closer has to be named. */
  sharedAccount: boolean;
  closerName: string | null;
}

/** Whether "Cerrar caja" may be pressed. */
export function canClose(state: CloseReadiness): boolean {
  if (!state.hasValue || state.counted === null || state.counted < 0) return false;
  if (state.differenceSize === 'above' && state.notes.trim() === '') return false;
  if (state.sharedAccount && (state.closerName ?? '').trim() === '') return false;
  return true;
}

export function closeButtonLabel(pendingCount: number, sending: boolean): string {
  if (sending) return 'Cerrando…';
  if (pendingCount <= 0) return 'Cerrar caja';
  return `Cerrar caja con ${pendingCount} cobro${pendingCount === 1 ? '' : 's'} en revisión`;
}
