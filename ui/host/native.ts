import { requireDesktop } from './bridge';

type CommandModule = typeof import('./modules/command');

let commandModule: Promise<CommandModule> | undefined;

/** Loads the bridge's command module once; a failed load is tried again on the next call. */
export function loadCommandModule(): Promise<CommandModule> {
  if (!commandModule) {
    commandModule = import('./modules/command').catch((error: unknown) => {
      commandModule = undefined;
      throw error;
    });
  }
  return commandModule;
}

/**
 * Calls a native command of the desktop host. In a browser it fails at once with the desktop-only
 * text and contacts nothing.
 */
export async function invokeNative<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  requireDesktop();
  const { invoke } = await loadCommandModule();
  return invoke<T>(command, args);
}

/** True when the host is too old to have the command, or does not grant it to this page. */
export function isMissingCommandError(error: unknown): boolean {
  const text = (error instanceof Error ? error.message : String(error)).toLowerCase();
  return text.includes('not found') || text.includes('not allowed');
}
