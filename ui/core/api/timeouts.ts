// How long the operations that can hang on an outside party may take before the user is told.
// Every other operation waits as long as the connection allows.

export const TIMEOUT_MS = {
  /** Card-terminal status checks. */
  terminalStatus: 10_000,
  /** Card-terminal payment polls. */
  terminalPayment: 25_000,
  /** Fingerprint and security-key ceremonies. */
  webauthn: 15_000,
  /** Text written for a product by the assistant. */
  catalogText: 120_000,
  /** Catalogue photo generation and the variant-group image push. */
  catalogImage: 180_000,
  /** Variant-group quick creation. */
  variantQuickCreate: 60_000,
  /** Variant-group publication. */
  variantPublish: 30_000,
} as const;
