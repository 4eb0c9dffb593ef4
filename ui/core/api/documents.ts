// Documents opened for viewing, and the certification files the SII asks for.
import { isDesktopApp } from '../../host/bridge';
import { downloadThroughBrowser } from '../../host/saveFile';
import { filenameFromContentDisposition } from './contentDisposition';
import { createCreditNoteShareLink, createDteShareLink, type ShareLink } from './downloads';
import { ApiError, detailOf, errorCodeOf, messageFromBody, readErrorBody, statusMessage } from './errors';
import { openExternalUrl } from './links';
import { pathSegment } from './query';
import { authorisedFetch } from './request';

type Id = number | string;

const OBJECT_URL_LIFETIME_MS = 60_000;

async function openShareLink(request: Promise<ShareLink>): Promise<void> {
  const { public_url } = await request;
  if (!public_url) throw new Error('El servicio no entregó el enlace del documento.');
  await openExternalUrl(public_url);
}

async function openPdfInBrowser(path: string): Promise<void> {
  const response = await authorisedFetch(path, { method: 'GET' });
  if (!response.ok) {
    const body = await readErrorBody(response);
    const detail = detailOf(body);
    const message = typeof detail === 'string' ? detail : `No se pudo descargar el documento (HTTP ${response.status})`;
    throw new ApiError(response.status, message, body, errorCodeOf(body));
  }
  const url = URL.createObjectURL(await response.blob());
  window.open(url, '_blank', 'noopener,noreferrer');
  setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS);
}

/** Shows the sale's tax document: its public page inside the host, the PDF itself in a browser. */
export function openDtePdf(saleId: Id): Promise<void> {
  if (isDesktopApp) return openShareLink(createDteShareLink(saleId));
  return openPdfInBrowser(`/sales/${pathSegment(saleId)}/dte/pdf`);
}

/** Shows the sale's credit note, the same way as its tax document. */
export function openCreditNotePdf(saleId: Id): Promise<void> {
  if (isDesktopApp) return openShareLink(createCreditNoteShareLink(saleId));
  return openPdfInBrowser(`/sales/${pathSegment(saleId)}/dte/credit-note.pdf`);
}

/** Downloads one file of a receipt certification run ("envio-maullin", "rcof", "envio-pangal"). */
export async function downloadBoletaCertificationArtifact(runId: Id, artifact: string): Promise<void> {
  const response = await authorisedFetch(
    `/dte/certification/boleta/runs/${pathSegment(runId)}/artifacts/${pathSegment(artifact)}`,
    { method: 'GET' },
  );
  if (!response.ok) {
    const body = await readErrorBody(response);
    const message = body === undefined ? statusMessage(response.status) : messageFromBody(body, response.status);
    throw new ApiError(response.status, message, body, errorCodeOf(body));
  }
  const name = filenameFromContentDisposition(response.headers.get('content-disposition')) ?? `${artifact}.xml`;
  downloadThroughBrowser(await response.blob(), name);
}
