import { describe, expect, it } from 'vitest';
import { fileTestServer } from '../core/api/test-support';
import { loadPrinting } from './test-support';

const server = fileTestServer();

const VOUCHER = new Uint8Array([0x1b, 0x40, 0x56, 0x0a]);

describe('voucher routines with the host', () => {
  it('answer the error of a first copy that failed and never send the second', async () => {
    server.route('GET', '/api/work-orders/31/payments/7/voucher.bin', { body: VOUCHER });
    let attempts = 0;
    const { printing } = await loadPrinting(server, {
      print_raw_bytes: () => {
        attempts += 1;
        throw 'No se pudo escribir en la impresora POS-80 (código 31).';
      },
    });
    printing.setBranchTicketPrinter('POS-80');

    const outcome = await printing.printWorkOrderVoucher(31, 7);

    expect(outcome).toEqual({
      ok: false,
      reason: 'error',
      message: 'No se pudo escribir en la impresora POS-80 (código 31).',
    });
    expect(attempts).toBe(1);
  });
});
