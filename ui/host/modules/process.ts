// Loaded on demand: ending or restarting the desktop application.
import { invoke } from './command';

export async function exit(code = 0): Promise<void> {
  await invoke('process_exit', { code });
}

export async function relaunch(): Promise<void> {
  await invoke('process_restart', {});
}
