interface ImportMetaEnv {
  readonly VITE_QUELMORA_DOWNLOAD_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
