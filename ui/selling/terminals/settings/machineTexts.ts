// What the machine list says about each branch, and whether the cash close can ask the terminals.
import type { PosMachine } from '../api';

export const CLOSE_ASKS_PAPER = 'el cierre pide el total del papel';

/** The line under a branch's name. */
export function machineLine(machine: PosMachine): string {
  if (!machine.provider) return `Sin máquina conectada · ${CLOSE_ASKS_PAPER}`;
  const label = machine.provider_label || machine.provider;
  const identifier = machine.identifier ? ` ···${machine.identifier.slice(-4)}` : '';
  const close = machine.can_query ? 'Quelmora la consulta al cerrar la caja' : CLOSE_ASKS_PAPER;
  return `${label}${identifier} · ${close}`;
}

/** The note under the list, in three pieces: the middle one is stressed. */
export interface CloseCheckNote {
  before: string;
  stressed: string;
  after: string;
}

export function closeCheckNote(machines: readonly PosMachine[]): CloseCheckNote {
  const queried = machines.filter((machine) => machine.can_query).length;
  if (queried > 0) {
    const which = queried === 1 ? 'esa máquina' : 'esas máquinas';
    return {
      before: `Al cerrar la caja, Quelmora le pregunta a ${which} cuánto cobró en el turno y lo compara con las ventas del día. `,
      stressed: 'Funciona igual en modo manual',
      after: ' — de hecho ahí es donde más sirve, porque es donde un cobro puede quedar sin registrar.',
    };
  }
  return {
    before:
      'Ninguna de tus máquinas se puede consultar todavía, así que al cerrar la caja se escribe el total del papel de la máquina y Quelmora avisa al instante si no calza con las ventas del día. ',
    stressed: 'El control existe igual',
    after: ': lo que cambia es cuánto hay que teclear.',
  };
}
