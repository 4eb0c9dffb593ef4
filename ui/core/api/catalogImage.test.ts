import { describe, expect, it } from 'vitest';
import { failureOf, fakeHost, fileTestServer, loadAs, type Reply } from './test-support';

const server = fileTestServer();

const BUSY =
  'El servicio de IA está con más demanda de lo normal y la foto está tardando. Espera unos segundos y vuelve a intentarlo.';

/** The service answers each attempt in turn. */
function answers(...replies: Reply[]) {
  let attempt = 0;
  server.route('POST', '/api/uploads/generate-catalog-image', () => replies[Math.min(attempt++, replies.length - 1)]);
}

const loadClient = () => loadAs(fakeHost(server.origin), () => import('./index'));

describe('generateCatalogImage', () => {
  it('sends the source photo and a null hint', async () => {
    answers({ body: { image_url: '/api/uploads/gen/1.webp' } });
    const { generateCatalogImage } = await loadClient();

    await expect(generateCatalogImage('/api/uploads/p/1.webp')).resolves.toEqual({
      image_url: '/api/uploads/gen/1.webp',
    });
    expect(JSON.parse(server.requests[0].body.toString())).toEqual({
      source_image_url: '/api/uploads/p/1.webp',
      hint: null,
    });
  });

  it.each([502, 504, 524])('tries once more after a %i and answers the second result', async (status) => {
    answers({ status, body: 'gateway' }, { body: { image_url: '/api/uploads/gen/2.webp' } });
    const { generateCatalogImage } = await loadClient();

    await expect(generateCatalogImage('/p.webp', 'Taza de cerámica')).resolves.toEqual({
      image_url: '/api/uploads/gen/2.webp',
    });
    expect(server.requests).toHaveLength(2);
  });

  it('tells the user the service is busy when the second attempt is busy too, with its status', async () => {
    answers({ status: 504, body: 'timeout' }, { status: 524, body: 'timeout' }, { body: { image_url: 'never' } });
    const { generateCatalogImage } = await loadClient();

    const error = await failureOf(generateCatalogImage('/p.webp'));

    expect([error.status, error.message]).toEqual([524, BUSY]);
    expect(server.requests).toHaveLength(2);
  });

  it.each([
    ['a first failure of another kind', [{ status: 500, body: { detail: 'Sin créditos de IA.' } }], 500, 1],
    [
      'a second failure of another kind',
      [
        { status: 502, body: 'x' },
        { status: 422, body: { detail: 'Foto ilegible.' } },
      ],
      422,
      2,
    ],
  ])('passes %s unchanged', async (_name, replies, status, attempts) => {
    answers(...(replies as Reply[]));
    const { generateCatalogImage } = await loadClient();

    const error = await failureOf(generateCatalogImage('/p.webp'));

    expect(error.status).toBe(status);
    expect(error.message).not.toBe(BUSY);
    expect(server.requests).toHaveLength(attempts);
  });
});
