interface ImportMetaEnv {
  readonly VITE_QUELMORA_DOWNLOAD_URL?: string;
  readonly VITE_QUELMORA_TRANSBANK_CLOUD_URL?: string;
  readonly VITE_QUELMORA_TRANSBANK_CLOUD_TEST_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
