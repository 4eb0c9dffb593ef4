import { describe, expect, it } from 'vitest';
import type { Company, User } from '../../core/api';
import { product } from '../test-fixtures';
import type { CartLine } from '../types';
import { newCatalogLine } from './lines';
import {
  canUseOpenSale,
  cleanDescription,
  newOpenLine,
  openLineLimit,
  openLineLimitText,
  openLineProblem,
} from './openLine';

const owner = { id: 1, email: 'a@b.cl', full_name: 'Ana', role: 'owner', default_branch_id: null } as User;
const cashier = { ...owner, id: 2, role: 'cashier' } as User;
const company = (fields: Record<string, unknown>) => ({ name: 'Tienda', ...fields }) as Company;

describe('who may charge an open line', () => {
  it.each<[User, Record<string, unknown>, boolean]>([
    [owner, {}, true],
    [owner, { open_sale_policy: 'owner' }, true],
    [owner, { open_sale_policy: 'disabled' }, false],
    [cashier, { open_sale_policy: 'cashier', open_sale_cashier_max_amount: 50000 }, true],
    [cashier, { open_sale_policy: 'cashier', open_sale_cashier_max_amount: 0 }, false],
    [cashier, { open_sale_policy: 'owner', open_sale_cashier_max_amount: 50000 }, false],
    [cashier, {}, false],
  ])('%o with %o → %s', (user, fields, expected) => {
    expect(canUseOpenSale(user, company(fields))).toBe(expected);
  });
});

describe('open line limit', () => {
  const settings = company({ open_sale_policy: 'cashier', open_sale_cashier_max_amount: 50000 });
  const cart: CartLine[] = [newOpenLine('Arreglo', 30000), newCatalogLine(product({ price: 90000 }), 1, null)];

  it('a cashier with a maximum of 50.000 and an open line of 30.000 can add at most 20.000', () => {
    const limit = openLineLimit(cashier, settings, cart, null);
    expect(limit).toBe(20000);
    expect(openLineProblem('Otro arreglo', 20000, limit)).toBeNull();
    expect(openLineProblem('Otro arreglo', 20001, limit)).toBe('El monto no puede superar $20.000.');
    expect(openLineLimitText(cashier, limit)).toBe('IVA incluido. Disponible en esta venta: $20.000');
  });

  it('editing a line does not count that line against itself', () => {
    const editing = cart[0].kind === 'open' ? cart[0].id : null;
    expect(openLineLimit(cashier, settings, cart, editing)).toBe(50000);
  });

  it('never below zero, never above four million; the owner has the full cap', () => {
    expect(openLineLimit(cashier, settings, [newOpenLine('Grande', 80000)], null)).toBe(0);
    expect(openLineLimit(cashier, company({ open_sale_cashier_max_amount: 9_000_000 }), [], null)).toBe(4_000_000);
    expect(openLineLimit(owner, settings, cart, null)).toBe(4_000_000);
    expect(openLineLimitText(owner, 4_000_000)).toBe('IVA incluido. Máximo permitido: $4.000.000');
  });

  it.each<[string, number | null, string | null]>([
    ['Venta', 1000, null],
    ['  Ajuste   de  cadena ', 1000, null],
    ['ab', 1000, 'La descripción debe tener entre 3 y 80 caracteres.'],
    ['x'.repeat(81), 1000, 'La descripción debe tener entre 3 y 80 caracteres.'],
    ['Venta', 0, 'Ingresa un monto mayor a $0.'],
    ['Venta', null, 'Ingresa un monto mayor a $0.'],
    ['Venta', 4_000_001, 'El monto no puede superar $4.000.000.'],
  ])('%j for %s → %s', (description, amount, expected) => {
    expect(openLineProblem(description, amount, 4_000_000)).toBe(expected);
  });

  it('descriptions are trimmed with inner spaces collapsed', () => {
    expect(cleanDescription('  Ajuste \t de   cadena ')).toBe('Ajuste de cadena');
    expect(newOpenLine(' Pulsera  de plata ', 5000)).toMatchObject({ kind: 'open', description: 'Pulsera de plata' });
  });
});
