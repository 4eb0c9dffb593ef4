// The service client: screens import from here and call named operations, never fetch.
// Feature folders add their own operations on top of `api` and `publicApi`.

export * from './auth';
export * from './authorizations';
export { API_BASE } from './base';
export * from './catalogImage';
export * from './companies';
export { filenameFromContentDisposition } from './contentDisposition';
export * from './customers';
export * from './documents';
export * from './downloads';
export {
  ApiError,
  detailOf,
  getAuthErrorReason,
  messageFromBody,
  SLOW_OPERATION_MESSAGE,
  statusMessage,
} from './errors';
export { openExternalUrl, resolveImageUrl } from './links';
export * from './mobileApproval';
export * from './printerPayloads';
export * from './productLabels';
export * from './profile';
export { buildQuery, pathSegment, type QueryValue } from './query';
export { api, publicApi, publicRequest, type RequestOptions } from './request';
export * from './screenLock';
export { resetSessionEndedNotice, type SessionEndedHandler, setSessionEndedHandler } from './sessionSignal';
export * from './sessions';
export { isMobileApprovalRequired } from './signIn';
export { TIMEOUT_MS } from './timeouts';
export { readSessionToken, TOKEN_STORAGE_KEY } from './token';
export * from './uploads';
export * from './users';
export * from './webauthn';
