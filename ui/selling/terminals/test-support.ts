// A terminal driven by the test: each charge plays a script of progress results.
import { vi } from 'vitest';
import * as factory from './providerFactory';
import { chooseProviderOnThisDevice, clearActiveProvider } from './registry';
import type { CardTerminalProvider, ChargeRequest, PaymentResult, ProviderId, ProviderInfo } from './types';

export type ChargeScript = (request: ChargeRequest, report: (result: PaymentResult) => void) => Promise<PaymentResult>;

export class ScriptedProvider implements CardTerminalProvider {
  readonly requests: ChargeRequest[] = [];
  readonly cancelled: string[] = [];
  cancelFailure: Error | null = null;
  assigned: number[] | null = null;

  constructor(
    readonly id: ProviderId,
    public script: ChargeScript,
  ) {
    if (id === 'mercado_pago_point' || id === 'tuu' || id === 'transbank_c2c') {
      this.assignedBranchIds = async () => this.assigned ?? [];
    }
  }

  assignedBranchIds?: () => Promise<number[]>;

  async getInfo(): Promise<ProviderInfo> {
    return { id: this.id, displayName: `Prueba ${this.id}`, version: 't', ready: true };
  }
  async initialize(): Promise<void> {}
  async shutdown(): Promise<void> {}
  async cancelSale(sessionId: string): Promise<void> {
    if (this.cancelFailure) throw this.cancelFailure;
    this.cancelled.push(sessionId);
  }
  startSale(request: ChargeRequest, onProgress: (r: PaymentResult) => void): Promise<PaymentResult> {
    this.requests.push(request);
    return this.script(request, onProgress);
  }
}

/** Ends with `final` after reporting "pending" and "in_progress". */
export function endsWith(final: Partial<PaymentResult>): ChargeScript {
  return async (request, report) => {
    const base: PaymentResult = { sessionId: 'S-1', status: 'pending', amountClp: request.amountClp };
    report(base);
    report({ ...base, status: 'in_progress' });
    const result = { ...base, ...final } as PaymentResult;
    report(result);
    return result;
  };
}

export const APPROVED: Partial<PaymentResult> = {
  status: 'approved',
  authorizationCode: '654321',
  operationNumber: '000777',
  cardBrand: 'Visa',
  cardLast4: '4242',
  cardType: 'debit',
  approvedAt: '2026-12-15T15:00:00.000Z',
  rawResponse: { terminal: 'T-1' },
};

/** Makes `provider` this device's active one, as the settings or the start-up selection would. */
export async function activate(provider: ScriptedProvider): Promise<void> {
  vi.spyOn(factory, 'createProvider').mockImplementation((id) => (id === provider.id ? provider : null));
  await clearActiveProvider();
  await chooseProviderOnThisDevice(provider.id);
}
