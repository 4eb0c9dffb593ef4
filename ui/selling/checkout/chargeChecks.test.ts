import { describe, expect, it } from 'vitest';
import { ApiError } from '../../core/api';
import { newCatalogLine } from '../cart/lines';
import { SELLER_REQUIRED_MESSAGE } from '../cart/sellers';
import { product } from '../test-fixtures';
import {
  type ChargeCheckInput,
  chargeDecision,
  isRegisterClosedError,
  PICKUP_BRANCH_MISSING,
  registerBlocksCharge,
  SHIPPING_ADDRESS_MISSING,
} from './chargeChecks';

const pending = { ...newCatalogLine(product(), 1, null), pendingDelivery: true };
const plain = newCatalogLine(product(), 1, null);

function input(patch: Partial<ChargeCheckInput>): ChargeCheckInput {
  return {
    lines: [plain],
    registerBlocks: false,
    sellerMode: 'required',
    sellersCount: 2,
    sellerId: 3,
    delivery: { method: 'pickup', pickupBranchId: 2, address: '', cost: 4990 },
    ...patch,
  };
}

// Everything wrong at once, then fixed one thing at a time: each step shows the next check in line.
describe('the charge button', () => {
  it('checks in order: empty cart, closed register, seller, pickup branch, shipping address', () => {
    const broken = input({
      lines: [],
      registerBlocks: true,
      sellerId: null,
      delivery: { method: 'pickup', pickupBranchId: null, address: '', cost: 4990 },
    });
    expect(chargeDecision(broken)).toEqual({ kind: 'nothing' });
    const withLines = { ...broken, lines: [plain, pending] };
    expect(chargeDecision(withLines)).toEqual({ kind: 'open-register' });
    const registerOpen = { ...withLines, registerBlocks: false };
    expect(chargeDecision(registerOpen)).toEqual({ kind: 'error', message: SELLER_REQUIRED_MESSAGE, flagSeller: true });
    const sellerChosen = { ...registerOpen, sellerId: 3 };
    expect(chargeDecision(sellerChosen)).toEqual({ kind: 'error', message: PICKUP_BRANCH_MISSING });
    const shipping = { ...sellerChosen, delivery: { ...sellerChosen.delivery, method: 'shipping' as const } };
    expect(chargeDecision(shipping)).toEqual({ kind: 'error', message: SHIPPING_ADDRESS_MISSING });
    const blankAddress = { ...shipping, delivery: { ...shipping.delivery, address: '   ' } };
    expect(chargeDecision(blankAddress)).toEqual({ kind: 'error', message: SHIPPING_ADDRESS_MISSING });
    const addressed = { ...shipping, delivery: { ...shipping.delivery, address: 'Av. Prat 123' } };
    expect(chargeDecision(addressed)).toEqual({ kind: 'charge' });
  });

  it.each([
    ['"preselected" mode', { sellerMode: 'preselected' as const, sellerId: null }],
    ['"silent" mode', { sellerMode: 'silent' as const, sellerId: null }],
    ['a branch without sellers', { sellersCount: 0, sellerId: null }],
    ['sellers still loading', { sellersCount: null, sellerId: null }],
  ])('charges without a chosen seller in %s', (_name, patch) => {
    expect(chargeDecision(input(patch))).toEqual({ kind: 'charge' });
  });

  it('asks for no delivery data when no line is pending delivery', () => {
    const delivery = { method: 'shipping' as const, pickupBranchId: null, address: '', cost: 4990 };
    expect(chargeDecision(input({ delivery }))).toEqual({ kind: 'charge' });
  });

  it.each([
    [{ kind: 'closed' } as const, undefined, true],
    [{ kind: 'closed' } as const, null, true],
    [{ kind: 'closed' } as const, true, true],
    [{ kind: 'closed' } as const, false, false],
    [{ kind: 'open', sessionId: 4 } as const, true, false],
    [{ kind: 'unknown' } as const, true, false],
    [{ kind: 'loading' } as const, true, false],
  ])('register %j with require_open_cash_session %j blocks: %s', (state, required, blocks) => {
    expect(registerBlocksCharge(state, required)).toBe(blocks);
  });
});

describe('a closed register answered by the service', () => {
  it.each([
    [new ApiError(409, 'La caja de esta sucursal está cerrada.', undefined, 'cash_session_closed'), true],
    [new ApiError(409, 'No se puede vender: caja cerrada.'), true],
    [new ApiError(400, 'Caja cerrada en la sucursal'), true],
    [new ApiError(409, 'La venta ya existe con otros datos.', undefined, 'idempotency_conflict'), false],
    [new ApiError(422, 'Faltan datos.', undefined, 'cash_session_closed'), false],
    [new Error('caja cerrada'), false],
  ])('%s → %s', (error, closed) => {
    expect(isRegisterClosedError(error)).toBe(closed);
  });
});
