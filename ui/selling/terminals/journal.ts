// Charges already taken whose operation Quelmora has not registered yet. They live in browser
// storage, so a reload or a closed panel never loses money that was charged; each is registered
// again with the same idempotency key, so it is never recorded twice.

export type JournalKind =
  | 'sale_confirm'
  | 'exchange_create'
  | 'work_order_create'
  | 'work_order_payment'
  | 'reservation_create'
  | 'reservation_payment';

export interface UnregisteredCharge {
  id: string;
  kind: JournalKind;
  idempotencyKey: string;
  savedAt: string;
  companyId: number | null;
  refId: number | null;
  payload: unknown;
  amount: number;
  label: string;
}

export type ChargeDraft = Omit<UnregisteredCharge, 'id' | 'savedAt'>;

const V2_PREFIX = 'quelmora.pending_charges.v2.';
const V1_KEY = 'quelmora.pending_charges.v1';

function storageKey(kind: string, idempotencyKey: string): string {
  return `${V2_PREFIX}${encodeURIComponent(kind)}.${encodeURIComponent(idempotencyKey)}`;
}

function isRecord(value: unknown): value is UnregisteredCharge {
  if (typeof value !== 'object' || value === null) return false;
  const r = value as Record<string, unknown>;
  return (
    typeof r.id === 'string' &&
    typeof r.kind === 'string' &&
    typeof r.idempotencyKey === 'string' &&
    typeof r.savedAt === 'string'
  );
}

function parse(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function newId(): string {
  return crypto.randomUUID();
}

/**
 * Saves the record before the operation is sent. Returns its id, or null when storage did not keep
 * it (the caller then knows the charge is not protected by the journal).
 */
export function saveUnregisteredCharge(draft: ChargeDraft, now: Date = new Date()): string | null {
  const key = storageKey(draft.kind, draft.idempotencyKey);
  try {
    const existing = parse(localStorage.getItem(key));
    const record: UnregisteredCharge = {
      ...draft,
      id: isRecord(existing) ? existing.id : newId(),
      savedAt: now.toISOString(),
    };
    const text = JSON.stringify(record);
    localStorage.setItem(key, text);
    return localStorage.getItem(key) === text ? record.id : null;
  } catch {
    return null;
  }
}

function v1Records(): unknown[] {
  const list = parse(localStorage.getItem(V1_KEY));
  return Array.isArray(list) ? list : [];
}

/** Deletes every record of that kind and key, in both storage forms. */
export function removeUnregisteredCharge(kind: JournalKind, idempotencyKey: string): void {
  try {
    localStorage.removeItem(storageKey(kind, idempotencyKey));
    const kept = v1Records().filter((r) => !(isRecord(r) && r.kind === kind && r.idempotencyKey === idempotencyKey));
    if (kept.length === 0) localStorage.removeItem(V1_KEY);
    else localStorage.setItem(V1_KEY, JSON.stringify(kept));
  } catch {
    // Nothing more can be done; the record shows again and registering it is idempotent.
  }
}

/** The records of the asked kinds that belong to this company (records without company count for all). */
export function listUnregisteredCharges(kinds: readonly JournalKind[], companyId: number | null): UnregisteredCharge[] {
  const byKey = new Map<string, UnregisteredCharge>();
  const keyOf = (r: UnregisteredCharge) => `${r.kind}\u0000${r.idempotencyKey}`;
  try {
    for (const r of v1Records()) if (isRecord(r)) byKey.set(keyOf(r), r);
    // The newer form wins over the older one.
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (!key?.startsWith(V2_PREFIX)) continue;
      const r = parse(localStorage.getItem(key));
      if (isRecord(r)) byKey.set(keyOf(r), r);
    }
  } catch {
    return [];
  }
  return [...byKey.values()]
    .filter((r) => kinds.includes(r.kind))
    .filter((r) => r.companyId == null || companyId == null || r.companyId === companyId)
    .sort((a, b) => a.savedAt.localeCompare(b.savedAt));
}

/** Other windows' changes to the journal. */
export function subscribeToJournal(listener: () => void): () => void {
  const onStorage = (event: StorageEvent) => {
    if (event.key === null || event.key === V1_KEY || event.key.startsWith(V2_PREFIX)) listener();
  };
  window.addEventListener('storage', onStorage);
  return () => window.removeEventListener('storage', onStorage);
}
