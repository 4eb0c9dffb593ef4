import { describe, expect, it } from 'vitest';
import { ApiError, getAuthErrorReason, messageFromBody, statusMessage } from './errors';
import { isMobileApprovalRequired } from './signIn';

describe('statusMessage', () => {
  it.each([
    [500, 'El servidor tuvo un problema (código 500). Intenta de nuevo en un momento.'],
    [503, 'El servidor tuvo un problema (código 503). Intenta de nuevo en un momento.'],
    [599, 'El servidor tuvo un problema (código 599). Intenta de nuevo en un momento.'],
    [400, 'No se pudo completar la operación (código 400).'],
    [422, 'No se pudo completar la operación (código 422).'],
    [499, 'No se pudo completar la operación (código 499).'],
    [302, 'No se pudo completar la operación. Intenta de nuevo.'],
    [0, 'No se pudo completar la operación. Intenta de nuevo.'],
  ])('%i → %s', (status, message) => {
    expect(statusMessage(status)).toBe(message);
  });
});

describe('messageFromBody', () => {
  it.each([
    ['no detail', { error: 'x' }, 404, 'No se pudo completar la operación (código 404).'],
    [
      'a null detail',
      { detail: null },
      500,
      'El servidor tuvo un problema (código 500). Intenta de nuevo en un momento.',
    ],
    ['a text detail', { detail: 'La caja ya está cerrada.' }, 409, 'La caja ya está cerrada.'],
    [
      'a field list, with and without msg',
      {
        detail: [
          { loc: ['body', 'email'], msg: 'value is not a valid email address' },
          { loc: ['body', 'items', 0, 'quantity'] },
        ],
      },
      422,
      'El servidor rechazó estos datos: email (value is not a valid email address), quantity.',
    ],
    [
      'a field list whose elements have no loc',
      { detail: [{ msg: 'field required' }, { loc: [], msg: 'x' }, 'texto suelto'] },
      422,
      'No se pudo completar la operación (código 422).',
    ],
    [
      'a field list mixing named and unnamed elements',
      { detail: [{ msg: 'sin nombre' }, { loc: ['query', 'branch_id'], msg: 7 }] },
      422,
      'El servidor rechazó estos datos: branch_id.',
    ],
    [
      'an object with message',
      { detail: { message: 'Tu sesión expiró.', error_code: 'session_expired' } },
      401,
      'Tu sesión expiró.',
    ],
    [
      'an object without message',
      { detail: { error_code: 'owner_authorization_required', reason: 'owner_authorization_required' } },
      403,
      'No se pudo completar la operación (código 403).',
    ],
    ['a detail of another kind', { detail: 42 }, 400, 'No se pudo completar la operación (código 400).'],
    [
      'a body that is a list',
      [1, 2],
      500,
      'El servidor tuvo un problema (código 500). Intenta de nuevo en un momento.',
    ],
  ])('%s', (_name, body, status, message) => {
    expect(messageFromBody(body, status)).toBe(message);
  });
});

describe('getAuthErrorReason', () => {
  const refusal = (status: number, detail: unknown) => new ApiError(status, 'x', { detail });

  it.each([
    [refusal(403, { reason: 'owner_authorization_required' }), 'owner_authorization_required'],
    [refusal(403, { reason: 'owner_pin_not_configured', message: 'Falta el PIN' }), 'owner_pin_not_configured'],
    [refusal(403, { reason: 'forbidden_role' }), undefined],
    [refusal(403, 'owner_authorization_required'), undefined],
    [refusal(401, { reason: 'owner_authorization_required' }), undefined],
    [new Error('owner_authorization_required'), undefined],
    [new ApiError(403, 'x'), undefined],
  ])('%#', (error, reason) => {
    expect(getAuthErrorReason(error)).toBe(reason);
  });
});

describe('isMobileApprovalRequired', () => {
  it.each([
    [{ requires_mobile_approval: true }, true],
    [{ requires_mobile_approval: 'true' }, false],
    [{ requires_mobile_approval: 1 }, false],
    [{ access_token: 'abc' }, false],
    [null, false],
    [undefined, false],
  ])('%j → %s', (answer, expected) => {
    expect(isMobileApprovalRequired(answer)).toBe(expected);
  });
});

describe('ApiError', () => {
  it('is an Error of its own kind with the service fields', () => {
    const error = new ApiError(409, 'Folio usado', { detail: { error_code: 'folio_taken' } }, 'folio_taken');
    expect(error).toBeInstanceOf(Error);
    expect(error.name).toBe('ApiError');
    expect([error.status, error.message, error.code]).toEqual([409, 'Folio usado', 'folio_taken']);
  });
});
