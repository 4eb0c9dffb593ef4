// A cloud account's section: its status when the section shows and, with a connected account, its
// terminals and the counter branches. A failed list reads as empty so the rest still works; a
// failed status leaves only its message and a retry.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Branch } from '../../../core/api/auth';
import { listBranches } from '../../../core/api/companies';
import type { CloudStatus } from '../api';
import { failureText } from './failureText';

export type AccountState =
  { state: 'loading' } | { state: 'failed'; message: string } | { state: 'ready'; status: CloudStatus };

export interface CloudAccount<T> {
  account: AccountState;
  items: T[];
  branches: Branch[];
  /** Reads the status (and the lists) again. */
  reload: () => Promise<void>;
  /** Takes the status an operation answered, or reads it again when the answer is not one. */
  settle: (answer: unknown) => Promise<void>;
}

function isStatus(value: unknown): value is CloudStatus {
  return typeof value === 'object' && value !== null && typeof (value as CloudStatus).connected === 'boolean';
}

export function useCloudAccount<T>(
  loadStatus: () => Promise<CloudStatus>,
  loadItems: () => Promise<T[]>,
): CloudAccount<T> {
  const [account, setAccount] = useState<AccountState>({ state: 'loading' });
  const [items, setItems] = useState<T[]>([]);
  const [branches, setBranches] = useState<Branch[]>([]);
  const live = useRef(true);
  const latest = useRef(0);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const loadLists = useCallback(
    async (status: CloudStatus, turn: number) => {
      if (!status.connected) {
        setItems([]);
        return;
      }
      const [found, counters] = await Promise.all([
        loadItems().catch(() => [] as T[]),
        listBranches({ purpose: 'pos' }).catch(() => [] as Branch[]),
      ]);
      if (!live.current || turn !== latest.current) return;
      setItems(Array.isArray(found) ? found : []);
      setBranches(Array.isArray(counters) ? counters : []);
    },
    [loadItems],
  );

  const reload = useCallback(async () => {
    latest.current += 1;
    const turn = latest.current;
    let status: CloudStatus;
    try {
      status = await loadStatus();
    } catch (error) {
      if (live.current && turn === latest.current) setAccount({ state: 'failed', message: failureText(error) });
      return;
    }
    if (!live.current || turn !== latest.current) return;
    setAccount({ state: 'ready', status });
    await loadLists(status, turn);
  }, [loadStatus, loadLists]);

  const settle = useCallback(
    async (answer: unknown) => {
      if (!isStatus(answer)) return reload();
      latest.current += 1;
      const turn = latest.current;
      setAccount({ state: 'ready', status: answer });
      await loadLists(answer, turn);
    },
    [reload, loadLists],
  );

  useEffect(() => {
    void reload();
  }, [reload]);

  return { account, items, branches, reload, settle };
}
