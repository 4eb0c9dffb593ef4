import { useEffect, useState } from 'react';

const NARROW = '(max-width: 767px)';

function matches(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(NARROW).matches;
}

/** Whether the window is at most 767 pixels wide, where the list turns into cards. */
export function useNarrowWindow(): boolean {
  const [narrow, setNarrow] = useState(matches);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(NARROW);
    const change = () => setNarrow(query.matches);
    query.addEventListener?.('change', change);
    return () => query.removeEventListener?.('change', change);
  }, []);
  return narrow;
}
