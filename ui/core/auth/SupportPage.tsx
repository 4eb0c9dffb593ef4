import { useEffect, useState } from 'react';
import { Navigate, useNavigate } from 'react-router';
import { type AdminCompany, getImpersonationLog, listAdminCompanies, type SupportAccessEntry } from '../api/auth';
import { formatDateTimeMedium } from '../dates';
import { errorMessage } from '../session/errorMessage';
import { useSession } from '../session/SessionProvider';
import { useMounted } from './useMounted';
import './support.css';
import { trimmedOrNull } from '../text';

type Load<T> = { kind: 'loading' } | { kind: 'failed' } | { kind: 'ready'; value: T };

function companyLabel(company: AdminCompany): string {
  const display = company.display_name?.trim() ?? '';
  return display !== '' ? display : company.name;
}

/** Case-insensitive match of the search text against the names, the RUT and the owner. */
export function companyMatches(company: AdminCompany, search: string): boolean {
  const needle = search.trim().toLocaleLowerCase('es-CL');
  if (needle === '') return true;
  return [companyLabel(company), company.name, company.rut, company.owner_email, company.owner_name].some(
    (field) => typeof field === 'string' && field.toLocaleLowerCase('es-CL').includes(needle),
  );
}

/** "/soporte": the maker's staff enter a client's company to help, each entry on record. */
export function SupportPage() {
  const { isPlatformAdmin, status } = useSession();
  if (status === 'authenticated' && !isPlatformAdmin) return <Navigate to="/hoy" replace />;
  return <SupportCompanies />;
}

function SupportCompanies() {
  const { impersonate } = useSession();
  const navigate = useNavigate();
  const mounted = useMounted();
  const [companies, setCompanies] = useState<Load<AdminCompany[]>>({ kind: 'loading' });
  const [search, setSearch] = useState('');
  const [reason, setReason] = useState('');
  const [entering, setEntering] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [logOpen, setLogOpen] = useState(false);

  useEffect(() => {
    let live = true;
    listAdminCompanies().then(
      (list) => live && setCompanies({ kind: 'ready', value: Array.isArray(list) ? list : [] }),
      () => live && setCompanies({ kind: 'failed' }),
    );
    return () => {
      live = false;
    };
  }, []);

  async function enter(company: AdminCompany) {
    if (entering !== null) return;
    setEntering(company.id);
    setError(null);
    try {
      await impersonate(company.id, trimmedOrNull(reason));
      if (mounted.current) navigate('/hoy');
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo entrar a la cuenta.'));
    } finally {
      if (mounted.current) setEntering(null);
    }
  }

  const shown = companies.kind === 'ready' ? companies.value.filter((c) => companyMatches(c, search)) : [];

  return (
    <main className="support-page">
      <h1>Soporte</h1>
      <p>Entra a la cuenta de un cliente para ayudarlo. Cada acceso queda registrado.</p>
      <div className="support-page__filters">
        <input
          type="search"
          aria-label="Buscar empresa"
          placeholder="Buscar por nombre, RUT o correo…"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <input
          type="text"
          aria-label="Motivo del acceso"
          placeholder="Motivo del acceso (opcional)"
          value={reason}
          onChange={(e) => setReason(e.target.value)}
        />
      </div>
      {error && (
        <p className="auth-error" role="alert">
          {error}
        </p>
      )}
      {companies.kind === 'loading' && <p role="status">Cargando empresas…</p>}
      {companies.kind === 'failed' && (
        <p className="auth-error" role="alert">
          No se pudo cargar la lista de empresas.
        </p>
      )}
      {companies.kind === 'ready' && shown.length === 0 && <p>No hay empresas que coincidan con la búsqueda.</p>}
      {shown.length > 0 && (
        <table className="support-table">
          <thead>
            <tr>
              <th>Empresa</th>
              <th>RUT</th>
              <th>Dueño</th>
              <th>
                <span className="visually-hidden">Acceso</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {shown.map((company) => (
              <tr key={company.id}>
                <td>
                  <strong>{companyLabel(company)}</strong>
                  {companyLabel(company) !== company.name && <div className="support-table__muted">{company.name}</div>}
                </td>
                <td>{company.rut ?? '—'}</td>
                <td>
                  {company.owner_name ?? '—'}
                  {company.owner_email && <div className="support-table__muted">{company.owner_email}</div>}
                </td>
                <td>
                  {company.support_access_enabled === true ? (
                    <button
                      type="button"
                      className="auth-button"
                      disabled={entering !== null}
                      onClick={() => enter(company)}
                    >
                      {entering === company.id ? 'Entrando…' : 'Entrar'}
                    </button>
                  ) : (
                    <span className="support-table__closed">
                      Sin acceso
                      <small className="support-table__muted">
                        El cliente desactivó el acceso de soporte en Configuración → Seguridad.
                      </small>
                    </span>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <button type="button" className="auth-link-button" aria-expanded={logOpen} onClick={() => setLogOpen((o) => !o)}>
        {logOpen ? 'Ocultar' : 'Ver'} registro de accesos de soporte
      </button>
      {logOpen && <SupportAccessLog />}
    </main>
  );
}

function SupportAccessLog() {
  const [log, setLog] = useState<Load<SupportAccessEntry[]>>({ kind: 'loading' });
  useEffect(() => {
    let live = true;
    getImpersonationLog().then(
      (entries) => live && setLog({ kind: 'ready', value: Array.isArray(entries) ? entries : [] }),
      () => live && setLog({ kind: 'failed' }),
    );
    return () => {
      live = false;
    };
  }, []);

  if (log.kind === 'loading') return <p role="status">Cargando…</p>;
  if (log.kind === 'failed') {
    return (
      <p className="auth-error" role="alert">
        No se pudo cargar el registro.
      </p>
    );
  }
  if (log.value.length === 0) return <p>Todavía no hay accesos registrados.</p>;
  return (
    <ul className="support-log">
      {log.value.map((entry, index) => (
        <li key={entry.id ?? index}>
          <strong>{entry.target_company_name}</strong> · {entry.platform_admin_name || 'soporte'}
          {entry.reason ? ` · ${entry.reason}` : ''}
          {entry.active ? ' en curso' : ''} ·{' '}
          <time dateTime={entry.started_at}>{formatDateTimeMedium(entry.started_at)}</time>
        </li>
      ))}
    </ul>
  );
}
