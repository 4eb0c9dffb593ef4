// Multipart uploads. The browser sets the multipart content type with its boundary, so the client
// sends none of its own. Two families report failures differently, as their screens expect.
import { ApiError, detailOf, errorCodeOf, readErrorBody, statusMessage } from './errors';
import { pathSegment } from './query';
import { authorisedFetch } from './request';

type FormValue = string | number | Blob;

/** A form from ordered fields; fields without a value are left out. */
export function buildForm(fields: Array<[name: string, value: FormValue | null | undefined]>): FormData {
  const form = new FormData();
  for (const [name, value] of fields) {
    if (value === null || value === undefined) continue;
    if (value instanceof Blob) {
      form.append(name, value, value instanceof File ? value.name : name);
    } else {
      form.append(name, String(value));
    }
  }
  return form;
}

async function readJson<T>(response: Response): Promise<T> {
  if (response.status === 204) return undefined as T;
  const text = await response.text();
  return (text === '' ? undefined : JSON.parse(text)) as T;
}

/** Form uploads: the status message or the service's text, keeping the body and its code. */
export async function formUpload<T = unknown>(path: string, form: FormData): Promise<T> {
  const response = await authorisedFetch(path, { method: 'POST', body: form });
  if (!response.ok) {
    const body = await readErrorBody(response);
    const detail = detailOf(body);
    const message = typeof detail === 'string' ? detail : statusMessage(response.status);
    throw new ApiError(response.status, message, body, errorCodeOf(body));
  }
  return readJson<T>(response);
}

/** File uploads: "Error {status}" or the service's text, nothing else kept. */
export async function fileUpload<T = unknown>(path: string, form: FormData): Promise<T> {
  const response = await authorisedFetch(path, { method: 'POST', body: form });
  if (!response.ok) {
    const detail = detailOf(await readErrorBody(response));
    throw new ApiError(response.status, typeof detail === 'string' ? detail : `Error ${response.status}`);
  }
  return readJson<T>(response);
}

function optionalText(value: string | null | undefined): string | undefined {
  const trimmed = value?.trim();
  return trimmed ? trimmed : undefined;
}

export function uploadDteCertificate(input: { alias: string; password: string; pfx: Blob }) {
  return formUpload(
    '/dte/certificates',
    buildForm([
      ['alias', input.alias],
      ['password', input.password],
      ['pfx', input.pfx],
    ]),
  );
}

export interface UploadedCaf {
  dte_type: number;
  folio_from: number;
  folio_to: number;
}

export function uploadDteCaf(input: { environment: string; caf: Blob; branchId?: number | string | null }) {
  return formUpload<UploadedCaf>(
    '/dte/cafs',
    buildForm([
      ['environment', input.environment],
      ['caf', input.caf],
      ['branch_id', input.branchId],
    ]),
  );
}

export function detectPurchaseColumns<T = unknown>(file: Blob, supplierName?: string | null) {
  return formUpload<T>(
    '/purchases/detect-columns',
    buildForm([
      ['file', file],
      ['supplier_name', optionalText(supplierName)],
    ]),
  );
}

export function previewPurchase<T = unknown>(file: Blob, mapping: unknown) {
  return formUpload<T>(
    '/purchases/preview',
    buildForm([
      ['file', file],
      ['mapping_json', JSON.stringify(mapping)],
    ]),
  );
}

export type PurchaseCurrency = 'CLP' | 'USD' | 'EUR' | 'CNY';

export interface CreatePurchaseInput {
  file: Blob;
  mapping: unknown;
  branchId: number | string;
  supplierName: string;
  supplierRut?: string | null;
  invoiceNumber?: string | null;
  /** Year-month-day. */
  invoiceDate?: string | null;
  notes?: string | null;
  currency: PurchaseCurrency;
  exchangeRate: number;
  /** Made when the file is chosen and kept for every confirmation of that file. */
  idempotencyKey: string;
}

export function createPurchase(input: CreatePurchaseInput) {
  return formUpload<{ id: number }>(
    '/purchases',
    buildForm([
      ['file', input.file],
      ['mapping_json', JSON.stringify(input.mapping)],
      ['branch_id', input.branchId],
      ['supplier_name', input.supplierName],
      ['supplier_rut', optionalText(input.supplierRut)],
      ['invoice_number', optionalText(input.invoiceNumber)],
      ['invoice_date', optionalText(input.invoiceDate)],
      ['notes', optionalText(input.notes)],
      ['currency', input.currency],
      ['exchange_rate', input.currency === 'CLP' ? 1 : input.exchangeRate],
      ['idempotency_key', input.idempotencyKey],
    ]),
  );
}

export function importSiiBaseline<T = unknown>(files: Blob[]) {
  return formUpload<T>('/sales-baseline/import', buildForm(files.map((file): [string, Blob] => ['files', file])));
}

export function uploadProductImage(file: Blob) {
  return fileUpload<{ image_url: string }>('/uploads/product-image', buildForm([['file', file]]));
}

export function uploadUserAvatar<T = unknown>(file: Blob) {
  return fileUpload<T>('/uploads/user-avatar', buildForm([['file', file]]));
}

export function uploadCompanyLogo(file: Blob) {
  return fileUpload<{ logo_url: string }>('/uploads/company-logo', buildForm([['file', file]]));
}

export function uploadPhotoRequestImage<T = unknown>(requestId: number | string, file: Blob) {
  return fileUpload<T>(`/photo-requests/${pathSegment(requestId)}/image`, buildForm([['file', file]]));
}

export function previewUvoImport<T = unknown>(file: Blob) {
  return fileUpload<T>('/imports/uvo-excel/preview', buildForm([['file', file]]));
}

export function executeUvoImport<T = unknown>(file: Blob) {
  return fileUpload<T>('/imports/uvo-excel', buildForm([['file', file]]));
}

export function previewTpvsolImport<T = unknown>(file: Blob) {
  return fileUpload<T>('/imports/tpvsol-excel/preview', buildForm([['file', file]]));
}

export function executeTpvsolImport<T = unknown>(file: Blob, branchName: string) {
  return fileUpload<T>(
    '/imports/tpvsol-excel',
    buildForm([
      ['file', file],
      ['branch_name', branchName.trim()],
    ]),
  );
}
