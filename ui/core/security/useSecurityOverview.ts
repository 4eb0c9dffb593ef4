// The account's overview (phone session, notifications, fingerprints), read on opening and again
// whenever the page asks. Loads are numbered so an answer overtaken by a later load is dropped, and
// a reload that fails keeps what was known, marked stale, rather than blanking the page.
import { useCallback, useEffect, useRef, useState } from 'react';
import { getSecurityOverview, type SecurityOverview } from '../api/screenLock';
import { useMounted } from '../auth/useMounted';

export interface OverviewState {
  overview: SecurityOverview | null;
  /** The last load failed: `overview` is what an earlier load said, or none. */
  stale: boolean;
  checking: boolean;
  reload: () => Promise<void>;
}

export function useSecurityOverview(): OverviewState {
  const mounted = useMounted();
  const [overview, setOverview] = useState<SecurityOverview | null>(null);
  const [stale, setStale] = useState(false);
  const [checking, setChecking] = useState(false);
  const sequence = useRef(0);

  const reload = useCallback(async () => {
    sequence.current += 1;
    const mine = sequence.current;
    const latest = () => mounted.current && mine === sequence.current;
    setChecking(true);
    try {
      const answer = await getSecurityOverview();
      if (!latest()) return;
      setOverview(answer);
      setStale(false);
    } catch {
      if (latest()) setStale(true);
    } finally {
      if (latest()) setChecking(false);
    }
  }, [mounted]);

  useEffect(() => {
    void reload();
  }, [reload]);

  return { overview, stale, checking, reload };
}
