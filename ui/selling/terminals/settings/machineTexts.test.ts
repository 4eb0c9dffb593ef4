import { describe, expect, it } from 'vitest';
import type { PosMachine } from '../api';
import { closeCheckNote, machineLine } from './machineTexts';

const machine = (fields: Partial<PosMachine>): PosMachine => ({
  branch_id: 1,
  branch_name: 'Casa Matriz',
  provider: null,
  provider_label: null,
  identifier: null,
  can_query: false,
  ...fields,
});

describe('a branch machine line', () => {
  it.each<[Partial<PosMachine>, string]>([
    [{}, 'Sin máquina conectada · el cierre pide el total del papel'],
    [
      { provider: 'tuu', provider_label: 'TUU', identifier: 'TJ44012345', can_query: true },
      'TUU ···2345 · Quelmora la consulta al cerrar la caja',
    ],
    [
      { provider: 'transbank', provider_label: 'Transbank POS', identifier: '12', can_query: false },
      'Transbank POS ···12 · el cierre pide el total del papel',
    ],
    [{ provider: 'getnet', provider_label: null, identifier: null }, 'getnet · el cierre pide el total del papel'],
  ])('%o → %s', (fields, expected) => {
    expect(machineLine(machine(fields))).toBe(expected);
  });
});

describe('the note under the machines', () => {
  const whole = (machines: PosMachine[]) => {
    const note = closeCheckNote(machines);
    return note.before + note.stressed + note.after;
  };

  it.each<[string, PosMachine[], string]>([
    [
      'one queried machine',
      [machine({ can_query: true, provider: 'tuu' }), machine({ branch_id: 2 })],
      'Al cerrar la caja, Quelmora le pregunta a esa máquina cuánto cobró en el turno y lo compara con las ventas del día. Funciona igual en modo manual — de hecho ahí es donde más sirve, porque es donde un cobro puede quedar sin registrar.',
    ],
    [
      'two queried machines',
      [machine({ can_query: true }), machine({ branch_id: 2, can_query: true })],
      'Al cerrar la caja, Quelmora le pregunta a esas máquinas cuánto cobró en el turno y lo compara con las ventas del día. Funciona igual en modo manual — de hecho ahí es donde más sirve, porque es donde un cobro puede quedar sin registrar.',
    ],
    [
      'none queried',
      [machine({ provider: 'transbank' })],
      'Ninguna de tus máquinas se puede consultar todavía, así que al cerrar la caja se escribe el total del papel de la máquina y Quelmora avisa al instante si no calza con las ventas del día. El control existe igual: lo que cambia es cuánto hay que teclear.',
    ],
    [
      'no branches at all',
      [],
      'Ninguna de tus máquinas se puede consultar todavía, así que al cerrar la caja se escribe el total del papel de la máquina y Quelmora avisa al instante si no calza con las ventas del día. El control existe igual: lo que cambia es cuánto hay que teclear.',
    ],
  ])('%s', (_case, machines, expected) => {
    expect(whole(machines)).toBe(expected);
  });
});
