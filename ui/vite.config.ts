import { copyFileSync, existsSync, mkdirSync, readdirSync } from 'node:fs';
import { resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import { createLogger, type Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const MANROPE_DIR = process.env.QUELMORA_MANROPE_DIR ?? '/usr/share/fonts/truetype/manrope';

// The seven Manrope weights come from Debian's fonts-manrope rather than the repository,
// so the build copies them next to the other static files.
function manropeFonts(): Plugin {
  return {
    name: 'quelmora-manrope-fonts',
    apply: 'build',
    writeBundle(options) {
      const outDir = options.dir ?? resolve(import.meta.dirname, 'dist');
      if (!existsSync(MANROPE_DIR)) {
        throw new Error(`Manrope fonts not found in ${MANROPE_DIR}: install fonts-manrope`);
      }
      const target = resolve(outDir, 'fonts');
      mkdirSync(target, { recursive: true });
      for (const file of readdirSync(MANROPE_DIR)) {
        if (/^Manrope-(ExtraLight|Light|Regular|Medium|SemiBold|Bold|ExtraBold)\.ttf$/.test(file)) {
          copyFileSync(resolve(MANROPE_DIR, file), resolve(target, file));
        }
      }
    },
  };
}

// The style sheet names the fonts by their final address; they are copied in after the bundle, so
// the build cannot resolve them and would say so once per weight.
const logger = createLogger();
const warnOnce = logger.warnOnce;
logger.warnOnce = (message, options) => {
  if (/^\s*\/fonts\/Manrope-\w+\.ttf referenced in /.test(message)) return;
  warnOnce(message, options);
};

// The five small modules the host's page loads on demand. They are emitted as chunks of their own
// whether or not a screen already imports them, so the embedded file list never depends on which
// screens happen to exist.
const HOST_MODULES = ['command', 'app', 'opener', 'updates', 'process'] as const;

function hostModules(): Plugin {
  return {
    name: 'quelmora-host-modules',
    apply: 'build',
    buildStart() {
      for (const name of HOST_MODULES) {
        this.emitFile({
          type: 'chunk',
          id: resolve(import.meta.dirname, `host/modules/${name}.ts`),
          name,
          preserveSignature: 'exports-only',
        });
      }
    },
  };
}

export default defineConfig({
  customLogger: logger,
  root: resolve(import.meta.dirname, 'static'),
  publicDir: resolve(import.meta.dirname, 'static/public'),
  plugins: [react(), manropeFonts(), hostModules()],
  build: {
    outDir: resolve(import.meta.dirname, 'dist'),
    emptyOutDir: true,
  },
  server: {
    proxy: { '/api': 'http://127.0.0.1:8787' },
  },
  test: {
    root: import.meta.dirname,
    environment: 'jsdom',
    setupFiles: [resolve(import.meta.dirname, 'test-setup.ts')],
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**'],
  },
});
