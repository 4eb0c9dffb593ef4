// Build settings of the payment-device page: Transbank's cloud addresses. The service connects to
// whichever address the owner gives; the page only needs to tell the production one apart and to
// suggest the test one. Overridable when building, e.g.
// VITE_QUELMORA_TRANSBANK_CLOUD_URL=https://example.test npm run build

function setting(value: string | undefined, fallback: string): string {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
}

export const TRANSBANK_CLOUD_PRODUCTION_URL: string = setting(
  import.meta.env.VITE_QUELMORA_TRANSBANK_CLOUD_URL,
  'https://api.transbank.cl',
);

export const TRANSBANK_CLOUD_TEST_URL: string = setting(
  import.meta.env.VITE_QUELMORA_TRANSBANK_CLOUD_TEST_URL,
  'https://api-test.transbank.cl',
);
