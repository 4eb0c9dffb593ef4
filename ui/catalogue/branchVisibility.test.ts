import { afterEach, describe, expect, it } from 'vitest';
import {
  branchButtonLabel,
  effectiveHidden,
  emptyListText,
  HIDDEN_BRANCHES_KEY,
  noticeHead,
  noticeTail,
  readHiddenBranches,
  toggleBranch,
  visibleBranches,
  writeHiddenBranches,
} from './branchVisibility';
import type { StockBranch } from './types';

const CENTRO = { id: 1, name: 'Centro' };
const MALL = { id: 2, name: 'Mall' };
const BODEGA = { id: 3, name: 'Bodega', sells_at_counter: false };
const BRANCHES: StockBranch[] = [CENTRO, MALL, BODEGA];

afterEach(() => localStorage.clear());

describe('the remembered hidden branches', () => {
  it.each([
    ['[2,3]', [2, 3]],
    ['not json', []],
    ['{"a":1}', []],
    ['[2,"x",1.5,3]', [2, 3]],
  ])('%s reads as %j', (stored, ids) => {
    localStorage.setItem(HIDDEN_BRANCHES_KEY, stored);
    expect(readHiddenBranches()).toEqual(ids);
  });

  it('is removed when no branch is hidden', () => {
    writeHiddenBranches([2]);
    expect(localStorage.getItem(HIDDEN_BRANCHES_KEY)).toBe('[2]');
    writeHiddenBranches([]);
    expect(localStorage.getItem(HIDDEN_BRANCHES_KEY)).toBeNull();
  });
});

describe('hiding branches', () => {
  it('never hides the last visible branch', () => {
    expect(toggleBranch([2, 3], 1, BRANCHES)).toBeNull();
    expect(toggleBranch([2], 3, BRANCHES)).toEqual([2, 3]);
    expect(toggleBranch([2, 3], 3, BRANCHES)).toEqual([2]);
    expect(toggleBranch([], 3, BRANCHES)).toEqual([3]);
  });

  it('shows every branch when the remembered set would hide them all, and ignores unknown ids', () => {
    expect(effectiveHidden([1, 2, 3], BRANCHES)).toEqual([]);
    expect(effectiveHidden([9, 2], BRANCHES)).toEqual([2]);
    expect(visibleBranches([1, 2, 3], BRANCHES)).toEqual(BRANCHES);
  });

  it.each([
    [[CENTRO], 'Centro', 'Viendo solo Centro'],
    [[CENTRO, MALL], '2 de 3 sucursales', 'Viendo solo Centro y Mall'],
  ])('names the visible branches %#', (visible, button, head) => {
    expect(branchButtonLabel(visible, 3)).toBe(button);
    expect(noticeHead(visible, 3)).toBe(head);
  });

  it('counts them when three or more stay visible', () => {
    const many = [CENTRO, MALL, BODEGA];
    expect(noticeHead(many, 4)).toBe('Viendo 3 de 4 sucursales');
  });

  it.each([
    ['no_stock', 4, 'Mostrando lo que está en cero acá — lo que hay que reponer.', false],
    ['none', 1, '1 producto no tiene stock acá y quedó fuera de la lista.', true],
    ['with_stock', 7, '7 productos no tienen stock acá y quedaron fuera de la lista.', true],
    ['none', 0, 'El stock de las otras sucursales no se está mostrando.', false],
  ] as const)('with %s and %s left out the notice ends %j', (show, hiddenHere, text, showWhich) => {
    expect(noticeTail(show, hiddenHere)).toEqual({ text, showWhich });
  });
});

describe('an empty list', () => {
  it.each([
    ['no_stock', [CENTRO], 0, 'Nada en cero en Centro: está todo con stock.', false],
    ['no_stock', null, 0, 'No hay productos en cero.', false],
    [
      'none',
      [CENTRO, MALL],
      1,
      'Nada de esto tiene stock en Centro y Mall, pero hay 1 producto que coincide en las sucursales que desmarcaste.',
      true,
    ],
    [
      'with_stock',
      [CENTRO],
      3,
      'Nada de esto tiene stock en Centro, pero hay 3 productos que coinciden en las sucursales que desmarcaste.',
      true,
    ],
    ['none', [CENTRO], 0, 'No hay productos que coincidan con tu búsqueda.', false],
    ['none', null, 0, 'No hay productos que coincidan con tu búsqueda.', false],
  ] as const)('with %s over %j (%s left out) says %j', (show, visible, hiddenHere, text, offerAll) => {
    expect(emptyListText(show, visible ? [...visible] : null, hiddenHere)).toEqual({ text, offerAll });
  });
});
