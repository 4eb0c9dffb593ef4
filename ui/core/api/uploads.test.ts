import { afterEach, describe, expect, it, vi } from 'vitest';
import { failureOf, fakeHost, fileTestServer, loadAs, type RecordedRequest, servePageFrom } from './test-support';

const server = fileTestServer();

afterEach(() => {
  vi.unstubAllGlobals();
});

const loadClient = async () => {
  servePageFrom(server.origin);
  return loadAs(fakeHost(server.origin), () => import('./index'));
};

/** The multipart fields as the service receives them: name and text, or name and file contents. */
async function fieldsOf(request: RecordedRequest): Promise<Array<[string, string]>> {
  const form = await new Response(new Uint8Array(request.body), {
    headers: { 'content-type': String(request.headers['content-type']) },
  }).formData();
  const fields: Array<[string, string]> = [];
  for (const [name, value] of form.entries()) {
    fields.push([name, typeof value === 'string' ? value : `file:${await value.text()}`]);
  }
  return fields;
}

const file = (text: string) => new Blob([text], { type: 'application/octet-stream' });

describe('form uploads', () => {
  it('send the fields in order, with the token and the browser-made multipart type', async () => {
    localStorage.setItem('quelmora.token', 'tok-9');
    server.route('POST', '/api/purchases', { body: { id: 51 } });
    const { createPurchase } = await loadClient();

    const answer = await createPurchase({
      file: file('codigo;nombre'),
      mapping: { code: 0, name: 1 },
      branchId: 2,
      supplierName: 'Distribuidora Sur',
      supplierRut: ' ',
      invoiceNumber: 'F-1001',
      invoiceDate: '2026-03-04',
      notes: '',
      currency: 'CLP',
      exchangeRate: 950,
      idempotencyKey: '5d0b7a9e-1a1c-4a8e-9b7e-0d7f4c1c2e11',
    });

    expect(answer).toEqual({ id: 51 });
    const [request] = server.requests;
    expect(request.headers.authorization).toBe('Bearer tok-9');
    expect(request.headers['content-type']).toMatch(/^multipart\/form-data; boundary=/);
    expect(await fieldsOf(request)).toEqual([
      ['file', 'file:codigo;nombre'],
      ['mapping_json', '{"code":0,"name":1}'],
      ['branch_id', '2'],
      ['supplier_name', 'Distribuidora Sur'],
      ['invoice_number', 'F-1001'],
      ['invoice_date', '2026-03-04'],
      ['currency', 'CLP'],
      ['exchange_rate', '1'],
      ['idempotency_key', '5d0b7a9e-1a1c-4a8e-9b7e-0d7f4c1c2e11'],
    ]);
  });

  it.each([
    [
      'without a branch',
      undefined,
      [
        ['environment', 'certification'],
        ['caf', 'file:<AUTORIZACION/>'],
      ],
    ],
    [
      'with a branch',
      4,
      [
        ['environment', 'certification'],
        ['caf', 'file:<AUTORIZACION/>'],
        ['branch_id', '4'],
      ],
    ],
  ])('send a folio file %s', async (_name, branchId, fields) => {
    server.route('POST', '/api/dte/cafs', { body: { dte_type: 39, folio_from: 1, folio_to: 50 } });
    const { uploadDteCaf } = await loadClient();

    await uploadDteCaf({ environment: 'certification', caf: file('<AUTORIZACION/>'), branchId });

    expect(await fieldsOf(server.requests[0])).toEqual(fields);
  });

  it('send every baseline file under "files"', async () => {
    server.route('POST', '/api/sales-baseline/import', { body: { imported: 2 } });
    const { importSiiBaseline } = await loadClient();

    await importSiiBaseline([file('enero'), file('febrero')]);

    expect(await fieldsOf(server.requests[0])).toEqual([
      ['files', 'file:enero'],
      ['files', 'file:febrero'],
    ]);
  });

  it.each([
    [
      'a text detail replaces the status message',
      400,
      { detail: 'La contraseña del certificado no es correcta.' },
      'La contraseña del certificado no es correcta.',
      undefined,
    ],
    [
      'an object detail keeps the status message and its code',
      409,
      { detail: { message: 'ya existe', error_code: 'certificate_exists' } },
      'No se pudo completar la operación (código 409).',
      'certificate_exists',
    ],
  ])('fail with the status message or the service text: %s', async (_name, status, body, message, code) => {
    server.route('POST', '/api/dte/certificates', { status, body });
    const { uploadDteCertificate } = await loadClient();

    const error = await failureOf(uploadDteCertificate({ alias: 'Firma', password: 'x', pfx: file('pfx') }));

    expect([error.status, error.message, error.body, error.code]).toEqual([status, message, body, code]);
  });

  it('never announce the end of the session', async () => {
    server.route('POST', '/api/purchases/preview', {
      status: 401,
      body: { detail: { error_code: 'session_expired' } },
    });
    const { previewPurchase, setSessionEndedHandler } = await loadClient();
    const handler = vi.fn();
    setSessionEndedHandler(handler);

    const error = await failureOf(previewPurchase(file('x'), {}));

    expect(error.status).toBe(401);
    expect(handler).not.toHaveBeenCalled();
  });
});

describe('file uploads', () => {
  it('send the file as "file" and answer the JSON', async () => {
    server.route('POST', '/api/uploads/product-image', { body: { image_url: '/api/uploads/p/1.webp' } });
    const { uploadProductImage } = await loadClient();

    await expect(uploadProductImage(file('png'))).resolves.toEqual({ image_url: '/api/uploads/p/1.webp' });
    expect(await fieldsOf(server.requests[0])).toEqual([['file', 'file:png']]);
  });

  it('add the trimmed destination branch to a TPVsol import', async () => {
    server.route('POST', '/api/imports/tpvsol-excel', { body: { created: 3 } });
    const { executeTpvsolImport } = await loadClient();

    await executeTpvsolImport(file('xls'), '  Machali ');

    expect(await fieldsOf(server.requests[0])).toEqual([
      ['file', 'file:xls'],
      ['branch_name', 'Machali'],
    ]);
  });

  it.each([
    ['without a text detail', 413, { detail: { message: 'muy grande' } }, 'Error 413'],
    ['with an HTML body', 502, '<html>Bad gateway</html>', 'Error 502'],
    ['with a text detail', 415, { detail: 'El archivo no es una imagen.' }, 'El archivo no es una imagen.'],
  ])(
    'fail with "Error {status}" or the service text, %s, keeping nothing else',
    async (_name, status, body, message) => {
      server.route('POST', '/api/photo-requests/8/image', { status, body });
      const { uploadPhotoRequestImage } = await loadClient();

      const error = await failureOf(uploadPhotoRequestImage(8, file('jpg')));

      expect([error.status, error.message, error.body, error.code]).toEqual([status, message, undefined, undefined]);
    },
  );
});
