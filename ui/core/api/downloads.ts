// Downloads saved to a file: the native save dialog in the desktop edition, a browser download
// otherwise (the save routine decides and reports how it saved).
import { isDesktopApp } from '../../host/bridge';
import { type SaveOutcome, saveFileWithFallback } from '../../host/saveFile';
import { filenameFromContentDisposition } from './contentDisposition';
import { ApiError } from './errors';
import { openExternalUrl } from './links';
import { buildQuery, pathSegment } from './query';
import { api, authorisedFetch } from './request';

type Id = number | string;

/** A failed spreadsheet download: the service's own words when it sent JSON, else the status. */
async function spreadsheetFailure(response: Response): Promise<ApiError> {
  let message = `No se pudo descargar el reporte (HTTP ${response.status})`;
  if ((response.headers.get('content-type') ?? '').includes('application/json')) {
    try {
      const detail = ((await response.json()) as { detail?: unknown } | null)?.detail;
      const candidate =
        typeof detail === 'object' && detail !== null && typeof (detail as { message?: unknown }).message === 'string'
          ? (detail as { message: string }).message
          : detail;
      if (typeof candidate === 'string' && candidate !== '') message = candidate;
    } catch {
      // An unreadable body keeps the status message.
    }
  }
  return new ApiError(response.status, message);
}

function statusFailure(text: string) {
  return async (response: Response) => new ApiError(response.status, `${text} (HTTP ${response.status})`);
}

interface DownloadPlan {
  path: string;
  name: string;
  /** Whether the answer's own file name replaces `name`. */
  nameFromAnswer: boolean;
  failure: (response: Response) => Promise<ApiError>;
}

async function downloadToFile(plan: DownloadPlan): Promise<SaveOutcome> {
  const response = await authorisedFetch(plan.path, { method: 'GET' });
  if (!response.ok) throw await plan.failure(response);
  const contents = await response.blob();
  const answered = plan.nameFromAnswer
    ? filenameFromContentDisposition(response.headers.get('content-disposition'))
    : undefined;
  return saveFileWithFallback(contents, answered ?? plan.name);
}

function spreadsheet(path: string, name: string): Promise<SaveOutcome> {
  return downloadToFile({ path, name, nameFromAnswer: true, failure: spreadsheetFailure });
}

export function downloadSalesXlsxRange(from: string, to: string, branchId?: Id | null) {
  return spreadsheet(
    `/sales/export.xlsx${buildQuery({ from, to, branch_id: branchId })}`,
    `ventas_quelmora_${from}_a_${to}.xlsx`,
  );
}

export interface ReportDownload {
  tab: string;
  from: string;
  to: string;
  branchId?: Id | null;
  sortBy?: string | null;
  channel?: string | null;
}

export function downloadReportXlsx({ tab, from, to, branchId, sortBy, channel }: ReportDownload) {
  return spreadsheet(
    `/reports/export.xlsx${buildQuery({ tab, from, to, branch_id: branchId, sort_by: sortBy, channel })}`,
    `quelmora_${tab}_${from}_a_${to}.xlsx`,
  );
}

export function downloadInventoryXlsx(scope?: string | null) {
  const today = new Date().toISOString().slice(0, 10);
  return spreadsheet(
    `/products/export.xlsx${buildQuery({ scope: scope?.trim() || 'active' })}`,
    `quelmora_inventario_${today}.xlsx`,
  );
}

export interface ReorderDownload {
  branchId?: Id | null;
  action?: string | null;
  category?: string | null;
}

export function downloadReorderXlsx({ branchId, action, category }: ReorderDownload = {}) {
  return spreadsheet(
    `/reorder/export.xlsx${buildQuery({ branch_id: branchId, action, category })}`,
    'quelmora_reposicion.xlsx',
  );
}

export function downloadTicket(saleId: Id) {
  return downloadToFile({
    path: `/sales/${pathSegment(saleId)}/ticket.bin`,
    name: `ticket-${saleId}.bin`,
    nameFromAnswer: false,
    failure: statusFailure('No se pudo descargar el ticket'),
  });
}

export function downloadExchangeTicket(saleId: Id) {
  return downloadToFile({
    path: `/sales/${pathSegment(saleId)}/exchange-ticket.bin`,
    name: `ticket-cambio-${saleId}.bin`,
    nameFromAnswer: false,
    failure: statusFailure('No se pudo descargar el ticket de cambio'),
  });
}

export interface ShareLink {
  public_url: string;
}

export function createDteShareLink(saleId: Id) {
  return api.post<ShareLink>(`/sales/${pathSegment(saleId)}/dte/share-link`, {});
}

export function createCreditNoteShareLink(saleId: Id) {
  return api.post<ShareLink>(`/sales/${pathSegment(saleId)}/dte/credit-note/share-link`, {});
}

/**
 * Saves the receipt's PDF. When the desktop edition had to fall back to a browser download, which
 * the shop may not find, the receipt's public page is opened as well.
 */
export async function downloadDtePdf(saleId: Id, folio?: Id | null): Promise<SaveOutcome> {
  const outcome = await downloadToFile({
    path: `/sales/${pathSegment(saleId)}/dte/pdf`,
    name: `boleta-${folio ?? saleId}.pdf`,
    nameFromAnswer: false,
    failure: statusFailure('No se pudo descargar la boleta'),
  });
  if (isDesktopApp && outcome.via === 'browser') {
    try {
      const { public_url } = await createDteShareLink(saleId);
      await openExternalUrl(public_url);
    } catch (error) {
      // The file is already saved; the extra link is a convenience.
      console.warn('No se pudo abrir el enlace público de la boleta:', error);
    }
  }
  return outcome;
}
