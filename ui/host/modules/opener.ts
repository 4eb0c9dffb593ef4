// Loaded on demand: hands an address to the system's default handler.
import { invoke } from './command';

export async function openUrl(url: string): Promise<void> {
  await invoke('open_url', { url });
}
