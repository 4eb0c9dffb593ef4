// Which object drives each stored provider id.
import { CLOUD_CONFIGS, CloudProvider } from './cloudProviders';
import { MockProvider } from './mockProvider';
import type { CardTerminalProvider, ProviderId, ProviderInfo } from './types';

/** The USB terminal is registered but cannot charge from this version yet. */
class UsbTerminalNotAvailable implements CardTerminalProvider {
  readonly id = 'transbank' as const;
  async getInfo(): Promise<ProviderInfo> {
    return {
      id: 'transbank',
      displayName: 'Transbank POS Integrado',
      version: '—',
      ready: false,
      notReadyReason: 'El terminal Transbank por USB todavía no está disponible en esta versión. Usa el modo manual.',
    };
  }
  async initialize(): Promise<void> {}
  async startSale(): Promise<never> {
    throw new Error('El terminal Transbank por USB todavía no está disponible en esta versión.');
  }
  async cancelSale(): Promise<void> {}
  async shutdown(): Promise<void> {}
}

export function createProvider(id: ProviderId): CardTerminalProvider | null {
  switch (id) {
    case 'mock':
      return new MockProvider();
    case 'transbank':
      return new UsbTerminalNotAvailable();
    case 'mercado_pago_point':
    case 'transbank_c2c':
    case 'tuu':
      return new CloudProvider(CLOUD_CONFIGS[id]);
    case 'getnet':
      return null;
  }
}
