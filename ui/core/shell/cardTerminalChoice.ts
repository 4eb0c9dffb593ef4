// Which card terminal this device drives follows the company's setting, chosen again whenever the
// company record is loaded or either of its two terminal settings changes. The providers come
// with the counter's screens, so the first page does not carry them.
import { useEffect } from 'react';
import { useSession } from '../session/SessionProvider';
import { sellingScreens } from './screenModules';

export type CardTerminalProviderId = 'mercado_pago_point' | 'tuu' | 'transbank_c2c' | 'transbank';

const CLOUD_PROVIDERS: readonly string[] = ['mercado_pago_point', 'tuu', 'transbank_c2c'];

/** The company's two terminal settings, as the service sends them. */
export interface CardTerminalSettings {
  pos_provider?: unknown;
  transbank_pos_enabled?: unknown;
}

export function chooseCardTerminalProvider(settings: CardTerminalSettings | null): CardTerminalProviderId | null {
  if (!settings) return null;
  const provider = settings.pos_provider;
  if (typeof provider === 'string' && CLOUD_PROVIDERS.includes(provider)) return provider as CardTerminalProviderId;
  if (provider === 'transbank' || settings.transbank_pos_enabled === true) return 'transbank';
  return null;
}

export function useCardTerminalChoice(): void {
  const { company } = useSession();
  const loaded = company !== null;
  const provider = company?.pos_provider;
  const usbEnabled = company?.transbank_pos_enabled;
  useEffect(() => {
    if (!loaded) return;
    const chosen = chooseCardTerminalProvider({ pos_provider: provider, transbank_pos_enabled: usbEnabled });
    void sellingScreens().then(({ applyCompanyChoice }) => applyCompanyChoice(chosen));
  }, [loaded, provider, usbEnabled]);
}

export function CardTerminalChoice() {
  useCardTerminalChoice();
  return null;
}
