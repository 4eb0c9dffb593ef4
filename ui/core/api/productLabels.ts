// A product's label as laid out by the service: ZPL text for thermal label printers, PDF for the rest.
import { ApiError } from './errors';
import { pathSegment } from './query';
import { authorisedFetch } from './request';

type Id = number | string;

function labelPath(productId: Id, format: 'zpl' | 'pdf'): string {
  return `/products/${pathSegment(productId)}/label?format=${format}`;
}

/** The label as ZPL text. */
export async function fetchProductLabelZpl(productId: Id): Promise<string> {
  const response = await authorisedFetch(labelPath(productId, 'zpl'), { method: 'GET' });
  if (!response.ok) {
    throw new ApiError(response.status, `Backend devolvió ${response.status} al pedir ZPL de etiqueta.`);
  }
  return response.text();
}

/** The label as a PDF document. */
export async function fetchProductLabelPdf(productId: Id): Promise<Blob> {
  const response = await authorisedFetch(labelPath(productId, 'pdf'), { method: 'GET' });
  if (!response.ok) {
    throw new ApiError(response.status, `Backend devolvió ${response.status} al pedir PDF de etiqueta.`);
  }
  const bytes = await response.arrayBuffer();
  return new Blob([bytes], { type: 'application/pdf' });
}
