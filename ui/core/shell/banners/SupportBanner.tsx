import { useState } from 'react';
import { useMounted } from '../../auth/useMounted';
import { useSession } from '../../session/SessionProvider';

/** Staff working inside a customer's company always see whose data they are touching. */
export function SupportBanner() {
  const { impersonation, stopImpersonating } = useSession();
  const [leaving, setLeaving] = useState(false);
  const mounted = useMounted();
  if (!impersonation) return null;

  async function leave() {
    setLeaving(true);
    try {
      await stopImpersonating();
    } finally {
      if (mounted.current) setLeaving(false);
    }
  }

  return (
    <div className="shell-banner shell-banner--support" role="status">
      <p className="shell-banner__text">
        Sesión de soporte · estás dentro de <strong>{impersonation.target_company_name}</strong> como{' '}
        {impersonation.actor_name}. Los cambios que hagas afectan datos reales del cliente.
      </p>
      <button type="button" className="shell-banner__action" disabled={leaving} onClick={leave}>
        {leaving ? 'Saliendo…' : 'Salir de soporte'}
      </button>
    </div>
  );
}
