import { mkdirSync } from 'node:fs';
import { relative, resolve, sep } from 'node:path';
import react from '@vitejs/plugin-react';
import { createLogger, type Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { fontFilesOf, MANROPE_DIR, makeWebFont } from './scripts/web-fonts.mjs';

// The web fonts come from Debian's fonts-manrope rather than the repository: the build makes the
// weights that the finished style sheet's @font-face rules name, and no others.
function manropeFonts(): Plugin {
  return {
    name: 'quelmora-manrope-fonts',
    apply: 'build',
    async writeBundle(options, bundle) {
      const outDir = options.dir ?? resolve(import.meta.dirname, 'dist');
      const files = new Set<string>();
      for (const output of Object.values(bundle)) {
        if (output.type === 'asset' && output.fileName.endsWith('.css')) {
          for (const file of fontFilesOf(output.source.toString())) files.add(file);
        }
      }
      for (const file of files) {
        if (!/^Manrope-\w+\.woff2$/.test(file)) {
          throw new Error(`the style sheet asks for /fonts/${file}: not a Manrope WOFF2`);
        }
      }
      const target = resolve(outDir, 'fonts');
      mkdirSync(target, { recursive: true });
      await Promise.all([...files].map((file) => makeWebFont(MANROPE_DIR, resolve(target, file))));
    },
  };
}

// The style sheet names the fonts by their final address; they are made after the bundle, so
// the build cannot resolve them and would say so once per weight.
const logger = createLogger();
const warnOnce = logger.warnOnce;
logger.warnOnce = (message, options) => {
  if (/^\s*\/fonts\/Manrope-\w+\.woff2 referenced in /.test(message)) return;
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

// A subsystem's module of screens ("selling/screens.ts", "core/auth/screens.ts") becomes
// "assets/selling-screens-<hash>.js", "assets/auth-screens-<hash>.js": the checks of the build and
// the size figures find the counter's and the sign-in's files by these names.
function chunkFileName(chunk: { facadeModuleId: string | null }): string {
  if (chunk.facadeModuleId) {
    const parts = relative(import.meta.dirname, chunk.facadeModuleId).split(sep);
    if (parts.length >= 2 && parts.at(-1) === 'screens.ts') return `assets/${parts.at(-2)}-screens-[hash].js`;
  }
  return 'assets/[name]-[hash].js';
}

export default defineConfig({
  customLogger: logger,
  root: resolve(import.meta.dirname, 'static'),
  publicDir: resolve(import.meta.dirname, 'static/public'),
  plugins: [react(), manropeFonts(), hostModules()],
  build: {
    outDir: resolve(import.meta.dirname, 'dist'),
    emptyOutDir: true,
    // One style sheet for every screen, loaded by the start page: a page arriving later never
    // shows unstyled, and the whole sheet is smaller than one screen's script.
    cssCodeSplit: false,
    rolldownOptions: {
      output: { chunkFileNames: chunkFileName },
      // Making the web fonts takes most of the build's time, on purpose; no need to say so each time.
      checks: { bundlerTimings: false },
    },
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
