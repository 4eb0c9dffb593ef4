// The charging choices of the settings page: which provider drives the terminal at the counter, and
// what the company record says about it. The company record only knows the USB terminal's switch and
// one provider name, so a choice is saved there only as far as the record can hold it.
import type { Company } from '../../../core/api/auth';
import { chooseCardTerminalProvider } from '../../../core/shell/cardTerminalChoice';
import type { ProviderId } from '../types';

export type ChoiceId = 'none' | 'transbank' | 'mercado_pago_point' | 'transbank_c2c' | 'tuu' | 'getnet' | 'mock';

export interface ChargingChoice {
  id: ChoiceId;
  name: string;
  description: string;
  note?: string;
  /** "Beta" or "Próximamente"; nothing for a plain choice. */
  badge?: string;
  available: boolean;
}

export const CHARGING_CHOICES: readonly ChargingChoice[] = [
  {
    id: 'none',
    name: 'Manual (sin integración)',
    description:
      'La cajera tipea el monto en la maquinita y confirma el pago en Quelmora. Funciona con cualquier máquina (Transbank, Getnet, MercadoPago, SumUp, etc.). Default.',
    available: true,
  },
  {
    id: 'transbank',
    name: 'Transbank POS Integrado',
    description:
      'Cobro automático con máquinas Transbank Ingenico Desk/3500 conectadas por USB. Quelmora habla directo con la máquina, sin instalar ningún programa extra.',
    note: 'Solo necesitas el driver USB de Ingenico y conectar el terminal una vez (pasos abajo). Funciona en Chrome y Edge.',
    available: true,
  },
  {
    id: 'mercado_pago_point',
    name: 'Mercado Pago Point',
    description:
      'Cobro automático con Point Smart en modo integrado. Quelmora manda el monto a Mercado Pago y la maquinita recibe la operación por internet.',
    note: 'Requiere conectar la cuenta Mercado Pago del comercio y elegir una terminal Point.',
    available: true,
  },
  {
    id: 'transbank_c2c',
    name: 'Transbank Cloud (terminales PAX)',
    description:
      'Cobro automático con terminales Transbank Android (PAX A920 y similares) por internet. Quelmora manda el monto a la nube de Transbank y el terminal recibe el cobro — sin cables.',
    note: 'Requiere el convenio Cloud to Cloud de Transbank (API Key + código de comercio) y el N° de serie del terminal. Integración en certificación con Transbank.',
    badge: 'Beta',
    available: true,
  },
  {
    id: 'tuu',
    name: 'TUU (Haulmer)',
    description:
      'Cobro automático con maquinitas TUU en Modo Integración. Quelmora manda el monto a la nube de TUU y la maquinita recibe el cobro por internet.',
    note: 'Requiere la API Key del comercio, que se saca del portal de comercios de TUU, y dejar la maquinita en Modo Integración.',
    available: true,
  },
  {
    id: 'getnet',
    name: 'Getnet POS Integrado',
    description: 'Cobro automático con terminales Smart POS Getnet.',
    badge: 'Próximamente',
    available: false,
  },
  {
    id: 'mock',
    name: 'Simulador de pruebas',
    description: 'Cobros simulados, sin máquina ni pagos reales. Para practicar y para la tienda de demostración.',
    available: true,
  },
];

function isChoosable(id: unknown): id is ChoiceId {
  return CHARGING_CHOICES.some((choice) => choice.id === id && choice.available);
}

/** The card marked when the page opens: the company's choice, else the one kept on this device. */
export function startingChoice(company: Company | null, storedOnDevice: ProviderId | null): ChoiceId {
  const fromCompany = company
    ? chooseCardTerminalProvider({
        pos_provider: company.pos_provider,
        transbank_pos_enabled: company.transbank_pos_enabled,
      })
    : null;
  if (fromCompany) return fromCompany;
  return isChoosable(storedOnDevice) ? storedOnDevice : 'none';
}

/**
 * What the company record must change to for a choice, or null when it already says so. The cloud
 * terminals leave the provider name as it is: assigning their terminal is what names them.
 */
export function companyChangesFor(id: ChoiceId, company: Company | null): Record<string, unknown> | null {
  const usbEnabled = id === 'transbank';
  // A record without the fields reads as the default: no USB terminal and no provider.
  const currentUsb = company?.transbank_pos_enabled === true;
  const current = company?.pos_provider ?? 'none';
  let provider: unknown = current;
  if (id === 'transbank') provider = 'transbank';
  else if (id === 'none' || id === 'mock') provider = 'none';
  const changes: Record<string, unknown> = {};
  if (currentUsb !== usbEnabled) changes.transbank_pos_enabled = usbEnabled;
  if (provider !== current) changes.pos_provider = provider;
  return Object.keys(changes).length > 0 ? changes : null;
}

/** The provider this device runs for a choice; "none" runs none. */
export function providerForChoice(id: ChoiceId): ProviderId | null {
  return id === 'none' ? null : id;
}
