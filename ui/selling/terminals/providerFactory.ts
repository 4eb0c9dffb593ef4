// Which object drives each stored provider id.
import { CLOUD_CONFIGS, CloudProvider } from './cloudProviders';
import { MockProvider } from './mockProvider';
import { TransbankUsbProvider } from './transbank/usbProvider';
import type { CardTerminalProvider, ProviderId } from './types';

export function createProvider(id: ProviderId): CardTerminalProvider | null {
  switch (id) {
    case 'mock':
      return new MockProvider();
    case 'transbank':
      return new TransbankUsbProvider();
    case 'mercado_pago_point':
    case 'transbank_c2c':
    case 'tuu':
      return new CloudProvider(CLOUD_CONFIGS[id]);
    case 'getnet':
      return null;
  }
}
