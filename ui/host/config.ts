// Build settings of the user interface. Each can be overridden when building, e.g.
// VITE_QUELMORA_DOWNLOAD_URL=https://example.test/descargar npm run build

const DEFAULT_DOWNLOAD_URL = 'https://quelmora.cl/descargar';

function setting(value: string | undefined, fallback: string): string {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
}

/** The maker's page with the Windows installer and its installation steps. */
export const DOWNLOAD_PAGE_URL: string = setting(import.meta.env.VITE_QUELMORA_DOWNLOAD_URL, DEFAULT_DOWNLOAD_URL);
