// Bringing a provider up on this device from the settings page, with the owner told when it fails.
import type { CloudProviderId } from '../api';
import { chooseProviderOnThisDevice, currentProviderId } from '../registry';
import type { ProviderId } from '../types';
import { failureText } from './failureText';
import type { PageActions } from './pageActions';

/** Stores and activates `id` (none for null); answers the failure message, or null when it worked. */
export async function activateOnThisDevice(id: ProviderId | null): Promise<string | null> {
  let failure: string | null = null;
  try {
    const provider = await chooseProviderOnThisDevice(id, (error) => {
      failure = failureText(error);
    });
    if (id !== null && provider === null && failure === null) failure = 'no hay integración para esta opción';
  } catch (error) {
    failure = failureText(error);
  }
  return failure === null ? null : `No se pudo activar el provider: ${failure}`;
}

/** An account was disconnected: when its provider was the one charging here, this device falls back to none. */
export async function forgetIfActive(id: CloudProviderId, page: PageActions): Promise<void> {
  if (currentProviderId() !== id) return;
  await activateOnThisDevice(null);
  page.keepShown(id);
  page.deviceChose('none');
}
