// The session layer: screens read the signed-in context and act on it through `useSession`.
export * from './approvalPoller';
export { branchTicketPrinter, chooseSelectedBranch, counterBranches } from './branchChoice';
export * from './controller';
export { errorMessage, isApiStatus } from './errorMessage';
export { roleLabel, shownCompanyName } from './names';
export { DEFAULT_DESTINATION, safeDestination, signInDestination } from './nextPath';
export * from './rememberedAccounts';
export { type SessionContextValue, SessionProvider, type SessionProviderProps, useSession } from './SessionProvider';
export * from './webauthn';
