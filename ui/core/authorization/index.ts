// Owner authorizations: the dialog a screen opens when the service asks for the owner's approval.
export { authorizationTexts, DEFAULT_AUTHORIZATION_TEXTS, formatShortCode } from './actionTexts';
export {
  AUTHORIZATION_POLL_MS,
  OwnerAuthorizationDialog,
  type OwnerAuthorizationDialogProps,
} from './OwnerAuthorizationDialog';
