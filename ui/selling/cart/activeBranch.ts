// The branch a sale is made in.
import type { Branch, User } from '../../core/api';

/**
 * A cashier sells where they are assigned. Anyone else sells from the branch chosen in the session,
 * else the first that sells at the counter, else the first of all.
 */
export function activeBranchId(
  user: User | null,
  branches: readonly Branch[],
  selectedBranchId: number | null,
): number | null {
  if (!user) return null;
  if (user.role === 'cashier') return user.default_branch_id ?? null;
  if (selectedBranchId !== null) return selectedBranchId;
  const counter = branches.find((branch) => branch.sells_at_counter !== false);
  return (counter ?? branches[0])?.id ?? null;
}

/** A branch's name, or "Sucursal {id}" for one the company list does not hold. */
export function branchName(branches: readonly Branch[], branchId: number): string {
  return branches.find((branch) => branch.id === branchId)?.name ?? `Sucursal ${branchId}`;
}
