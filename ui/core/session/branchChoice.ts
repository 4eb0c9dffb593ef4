import type { Branch, User } from '../api/auth';

/** The branches that sell at a counter; when none does, all of them, so a company is never left without one. */
export function counterBranches(branches: readonly Branch[]): Branch[] {
  const counters = branches.filter((b) => b.sells_at_counter !== false);
  return counters.length > 0 ? counters : [...branches];
}

/**
 * The branch the screens work on after a refresh. A cashier is bound to the branch the owner gave
 * them, whatever an owner chose earlier on the same computer; an owner keeps their own choice while
 * it still names a counter branch.
 */
export function chooseSelectedBranch(
  user: User | null,
  branches: readonly Branch[],
  storedBranchId: number | null,
): number | null {
  if (!user || branches.length === 0) return null;
  const candidates = counterBranches(branches);
  if (user.role === 'cashier') {
    if (typeof user.default_branch_id === 'number') return user.default_branch_id;
    return candidates[0]?.id ?? null;
  }
  if (storedBranchId !== null && storedBranchId > 0 && candidates.some((b) => b.id === storedBranchId)) {
    return storedBranchId;
  }
  return candidates[0]?.id ?? null;
}

/** The selected branch's own receipt printer, trimmed; none when it names none. */
export function branchTicketPrinter(branches: readonly Branch[], selectedBranchId: number | null): string | null {
  const branch = branches.find((b) => b.id === selectedBranchId);
  const name = typeof branch?.ticket_printer_name === 'string' ? branch.ticket_printer_name.trim() : '';
  return name === '' ? null : name;
}
