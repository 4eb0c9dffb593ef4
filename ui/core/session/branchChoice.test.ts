import { describe, expect, it } from 'vitest';
import type { Branch, User } from '../api/auth';
import { branchTicketPrinter, chooseSelectedBranch } from './branchChoice';

const counterA: Branch = { id: 3, name: 'Centro', sells_at_counter: true };
const warehouse: Branch = { id: 4, name: 'Bodega', sells_at_counter: false };
const counterB: Branch = { id: 5, name: 'Mall', sells_at_counter: null };
const otherWarehouse: Branch = { id: 6, name: 'Bodega 2', sells_at_counter: false };

const owner = { id: 1, email: 'a@b.cl', full_name: 'Ana', role: 'owner', default_branch_id: null } as User;
const cashier = (defaultBranch: number | null) =>
  ({ id: 2, email: 'c@b.cl', full_name: 'Carla', role: 'cashier', default_branch_id: defaultBranch }) as User;

describe('choice of the selected branch', () => {
  it.each<[string, User | null, Branch[], number | null, number | null]>([
    ['nobody signed in', null, [counterA], 3, null],
    ['a company without branches', owner, [], 3, null],
    ['an owner with nothing stored gets the first counter branch', owner, [warehouse, counterA, counterB], null, 3],
    ['an owner keeps a stored counter branch', owner, [counterA, warehouse, counterB], 5, 5],
    ['an owner whose stored branch is a warehouse gets the first counter branch', owner, [warehouse, counterA], 4, 3],
    ['an owner whose stored branch is gone gets the first counter branch', owner, [counterA, counterB], 77, 3],
    ['an owner of warehouses only gets the first of them', owner, [warehouse, otherWarehouse], 6, 6],
    ['an owner of warehouses only, nothing stored', owner, [warehouse, otherWarehouse], null, 4],
    ['a cashier gets the default branch whatever an owner stored', cashier(5), [counterA, counterB], 3, 5],
    ['a cashier gets the default branch even when it is a warehouse', cashier(4), [counterA, warehouse], 3, 4],
    ['a cashier without a default branch gets the first counter branch', cashier(null), [warehouse, counterB], 4, 5],
  ])('%s', (_case, user, branches, stored, expected) => {
    expect(chooseSelectedBranch(user, branches, stored)).toBe(expected);
  });
});

describe('the branch printer handed to ticket printing', () => {
  it.each<[string, Branch[], number | null, string | null]>([
    ['the selected branch names one', [{ ...counterA, ticket_printer_name: '  POS-80  ' }], 3, 'POS-80'],
    ['a blank name counts as none', [{ ...counterA, ticket_printer_name: '   ' }], 3, null],
    ['no branch selected', [{ ...counterA, ticket_printer_name: 'POS-80' }], null, null],
    ['only another branch names one', [counterA, { ...counterB, ticket_printer_name: 'X' }], 3, null],
  ])('%s', (_case, branches, selected, expected) => {
    expect(branchTicketPrinter(branches, selected)).toBe(expected);
  });
});
