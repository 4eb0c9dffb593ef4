// The provider running on this device and what it says about itself, read again whenever it is
// replaced or the page asks.
import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { currentProvider, currentProviderId, subscribeToProvider } from '../registry';
import type { ProviderId, ProviderInfo } from '../types';
import { failureText } from './failureText';

export interface ActiveProvider {
  id: ProviderId | 'none';
  info: ProviderInfo | null;
  /** "No se pudo leer el estado del provider: …", when the last reading failed. */
  error: string | null;
  refresh: () => void;
}

export function useActiveProvider(): ActiveProvider {
  const id = useSyncExternalStore(subscribeToProvider, currentProviderId);
  const [turn, setTurn] = useState(0);
  const [info, setInfo] = useState<ProviderInfo | null>(null);
  const [error, setError] = useState<string | null>(null);

  // biome-ignore lint/correctness/useExhaustiveDependencies: a new turn or a new provider means reading again
  useEffect(() => {
    const provider = currentProvider();
    setError(null);
    if (!provider) {
      setInfo(null);
      return;
    }
    let live = true;
    provider.getInfo().then(
      (read) => {
        if (live) setInfo(read);
      },
      (failure) => {
        if (live) setError(`No se pudo leer el estado del provider: ${failureText(failure)}`);
      },
    );
    return () => {
      live = false;
    };
  }, [id, turn]);

  const refresh = useCallback(() => setTurn((n) => n + 1), []);
  return { id, info: info && info.id === id ? info : null, error, refresh };
}
