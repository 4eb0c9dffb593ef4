// Loaded on demand: the host's update check and installation. The host answers the offer it found,
// or null when the running version is current.
import { invoke } from './command';

export interface UpdateOffer {
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
  rawJson?: unknown;
}

export function check(): Promise<UpdateOffer | null> {
  return invoke<UpdateOffer | null>('update_check', {});
}

export async function downloadAndInstall(offer: UpdateOffer): Promise<void> {
  await invoke('update_download_and_install', { version: offer.version });
}
