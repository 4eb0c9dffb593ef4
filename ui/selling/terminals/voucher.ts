// An approved charge, in the form the service stores with the sale.
import type { PaymentResult, ProviderId, TerminalVoucher } from './types';

function voucherProvider(id: ProviderId): TerminalVoucher['provider'] {
  // The simulator's charges are recorded like the USB terminal's: the service knows no "mock".
  return id === 'transbank_c2c' || id === 'mercado_pago_point' || id === 'tuu' ? id : 'transbank';
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function voucherFromResult(providerId: ProviderId, result: PaymentResult): TerminalVoucher | null {
  if (result.status !== 'approved') return null;
  return {
    provider: voucherProvider(providerId),
    amount: result.amountClp,
    status: 'approved',
    auth_code: result.authorizationCode ?? null,
    operation_number: result.operationNumber ?? null,
    card_last4: result.cardLast4 ?? null,
    card_type: result.cardType === 'credit' || result.cardType === 'debit' ? result.cardType : null,
    card_brand: result.cardBrand ?? null,
    response_message: null,
    terminal_timestamp: result.approvedAt ?? null,
    voucher_raw: isPlainObject(result.rawResponse) ? result.rawResponse : null,
  };
}
