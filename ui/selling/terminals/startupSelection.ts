// The company's choice of terminal, applied to this device whenever the company record loads.
import { activateStoredProvider, clearActiveProvider, readStoredProviderId, storeProviderId } from './registry';
import type { ProviderId } from './types';

export async function applyCompanyChoice(chosen: ProviderId | null): Promise<void> {
  if (chosen !== null) {
    storeProviderId(chosen);
    try {
      await activateStoredProvider();
    } catch (error) {
      console.error('[App] initializePOS fallo:', error);
    }
    return;
  }
  // The simulator is a choice of this device alone (the company cannot name it), so a company that
  // names no provider leaves it in place instead of wiping it at every load.
  if (readStoredProviderId() === 'mock') {
    try {
      await activateStoredProvider();
    } catch (error) {
      console.error('[App] initializePOS fallo:', error);
    }
    return;
  }
  storeProviderId(null);
  try {
    await clearActiveProvider();
  } catch (error) {
    console.error('[App] clearActiveProvider fallo:', error);
  }
}
