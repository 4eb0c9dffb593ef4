import { ApiError } from './errors';
import { api } from './request';
import { TIMEOUT_MS } from './timeouts';

// Answers that mean the image service is overloaded rather than that the request is wrong.
const BUSY_STATUSES = new Set([502, 504, 524]);

export const CATALOG_IMAGE_BUSY_MESSAGE =
  'El servicio de IA está con más demanda de lo normal y la foto está tardando. Espera unos segundos y vuelve a intentarlo.';

function isBusy(error: unknown): error is ApiError {
  return error instanceof ApiError && BUSY_STATUSES.has(error.status);
}

/**
 * Asks for a catalogue photo made from another photo. The generation often outlasts a gateway's
 * patience, so a busy answer is tried exactly once more before the user is told.
 */
export async function generateCatalogImage(
  sourceImageUrl: string,
  hint?: string | null,
): Promise<{ image_url: string }> {
  const send = () =>
    api.post<{ image_url: string }>(
      '/uploads/generate-catalog-image',
      { source_image_url: sourceImageUrl, hint: hint ?? null },
      { timeoutMs: TIMEOUT_MS.catalogImage },
    );
  try {
    return await send();
  } catch (first) {
    if (!isBusy(first)) throw first;
  }
  try {
    return await send();
  } catch (second) {
    if (!isBusy(second)) throw second;
    throw new ApiError(second.status, CATALOG_IMAGE_BUSY_MESSAGE, second.body, second.code);
  }
}
