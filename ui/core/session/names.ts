import type { Company, UserRole } from '../api/auth';

/** The company's name as the shop shows it: its display name when it has one, else its legal name. */
export function shownCompanyName(company: Company | null | undefined): string | null {
  if (!company) return null;
  const display = typeof company.display_name === 'string' ? company.display_name.trim() : '';
  if (display !== '') return display;
  return typeof company.name === 'string' && company.name !== '' ? company.name : null;
}

export function roleLabel(role: UserRole | null | undefined): string {
  if (role === 'owner') return 'Administrador';
  if (role === 'cashier') return 'Vendedor';
  return '—';
}
