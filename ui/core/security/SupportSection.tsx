// "Acceso de soporte de Quelmora": whether the maker's support staff may enter the company. Turning
// it off on the service also ends any support session running inside.
import { useState } from 'react';
import { updateMyCompany } from '../api/companies';
import { useMounted } from '../auth/useMounted';
import { errorMessage } from '../session/errorMessage';
import { useSession } from '../session/SessionProvider';

export function SupportSection() {
  const { company, refresh } = useSession();
  const mounted = useMounted();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // A company that never chose keeps the door open.
  const on = company?.support_access_enabled !== false;

  async function toggle() {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await updateMyCompany({ support_access_enabled: !on });
      await refresh();
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo guardar el cambio.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  return (
    <div className="security-section" data-testid="support-access">
      <h4>Acceso de soporte de Quelmora {on && <span className="security-badge">Activo</span>}</h4>
      <p>
        Cuando está activo, el equipo de soporte de Quelmora puede entrar a tu empresa para ayudarte sin tu contraseña
        ni tu aprobación. Cada acceso queda registrado y aparece como una sesión llamada «Soporte Quelmora» en la lista
        de sesiones. Puedes desactivarlo cuando quieras.
      </p>
      {error && (
        <p className="security-error" role="alert">
          {error}
        </p>
      )}
      <div className="security-actions">
        <button
          type="button"
          className={`security-button${on ? ' security-button--secondary' : ''}`}
          disabled={busy}
          onClick={() => void toggle()}
        >
          {busy ? 'Guardando…' : on ? 'Desactivar acceso de soporte' : 'Activar acceso de soporte'}
        </button>
      </div>
    </div>
  );
}
