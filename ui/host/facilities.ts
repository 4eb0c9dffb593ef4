// Host facilities other than the native commands, each in a small module loaded on first use.
import { requireDesktop } from './bridge';

export type UpdatesModule = typeof import('./modules/updates');

export async function getAppVersion(): Promise<string> {
  requireDesktop();
  const { getVersion } = await import('./modules/app');
  return getVersion();
}

/** Opens the address outside the window, with the system's default handler. */
export async function openWithSystem(url: string): Promise<void> {
  requireDesktop();
  const { openUrl } = await import('./modules/opener');
  await openUrl(url);
}

export async function loadUpdates(): Promise<UpdatesModule> {
  requireDesktop();
  return import('./modules/updates');
}

export async function exitApp(code = 0): Promise<void> {
  requireDesktop();
  const { exit } = await import('./modules/process');
  await exit(code);
}

export async function restartApp(): Promise<void> {
  requireDesktop();
  const { relaunch } = await import('./modules/process');
  await relaunch();
}
