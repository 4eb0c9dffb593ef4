// The cash register state of the active branch, asked on entering and whenever the branch changes.
import { useCallback, useEffect, useRef, useState } from 'react';
import { getCurrentCashSession } from '../api';
import type { CashRegisterState } from './chargeChecks';

export function useCashRegister(branchId: number | null): { state: CashRegisterState; refresh: () => void } {
  const [state, setState] = useState<CashRegisterState>({ kind: 'loading' });
  const current = useRef(branchId);
  current.current = branchId;

  const ask = useCallback((branch: number | null) => {
    if (branch === null) {
      setState({ kind: 'unknown' });
      return;
    }
    getCurrentCashSession(branch).then(
      (session) => {
        // An answer for a branch that is no longer the active one is dropped.
        if (current.current !== branch) return;
        setState(session ? { kind: 'open', sessionId: session.id } : { kind: 'closed' });
      },
      () => {
        if (current.current === branch) setState({ kind: 'unknown' });
      },
    );
  }, []);

  useEffect(() => {
    setState({ kind: 'loading' });
    ask(branchId);
  }, [branchId, ask]);

  const refresh = useCallback(() => ask(current.current), [ask]);
  return { state, refresh };
}
