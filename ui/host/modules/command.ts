// Loaded on demand: the one place that hands a command to the host's bridge object. It imports
// nothing from the main script so that it stays a small module of its own.

export async function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = window.__QUELMORA__;
  if (typeof bridge?.invoke !== 'function') {
    // Callers check for the desktop edition first; this only guards a page whose bridge went away.
    throw new Error(`Command ${command} not found`);
  }
  try {
    return (await bridge.invoke(command, args)) as T;
  } catch (error) {
    // The host rejects with one text; callers always get it as an Error's message.
    throw error instanceof Error ? error : new Error(String(error));
  }
}
