import { type FormEvent, useCallback, useEffect, useId, useState } from 'react';
import { Link, useParams } from 'react-router';
import {
  type AuthorizationDetail,
  approveAuthorization,
  denyAuthorization,
  getAuthorizationByCode,
  getAuthorizationDetail,
} from '../api/authorizations';
import { ApiError, detailOf } from '../api/errors';
import { webauthnAuthOptions } from '../api/webauthn';
import { AuthLayout } from '../auth/AuthLayout';
import { useMounted } from '../auth/useMounted';
import { formatTime } from '../dates';
import { PIN_MIN_DIGITS, PinField } from '../lock/PinField';
import { formatMoney } from '../money';
import { errorMessage, isApiStatus } from '../session/errorMessage';
import { useSession } from '../session/SessionProvider';
import { runAuthenticationCeremony, splitCeremonyOptions, WebauthnCeremonyError } from '../session/webauthn';
import './authorization.css';

type Load =
  | { kind: 'idle' }
  | { kind: 'loading' }
  | { kind: 'failed'; message: string }
  | { kind: 'ready'; detail: AuthorizationDetail };

type Busy = 'approve' | 'deny' | 'pin' | null;

const FINAL_STATES = new Set(['approved', 'consumed', 'denied', 'expired']);

function detailRecord(error: unknown): Record<string, unknown> {
  const detail = error instanceof ApiError ? detailOf(error.body) : undefined;
  return typeof detail === 'object' && detail !== null ? (detail as Record<string, unknown>) : {};
}

function loadFailure(error: unknown, notFound: string, fallback: string): string {
  if (isApiStatus(error, 403)) return 'Solo el dueño puede autorizar acciones.';
  if (isApiStatus(error, 404)) return notFound;
  return errorMessage(error, fallback);
}

/** "/autorizar" and "/autorizar/:token": the owner approves, on the phone, a cashier's restricted action. */
export function AuthorizePage() {
  const { token: pathToken } = useParams();
  const { user } = useSession();
  const mounted = useMounted();
  const [load, setLoad] = useState<Load>(pathToken ? { kind: 'loading' } : { kind: 'idle' });

  const loadByToken = useCallback(
    async (token: string) => {
      try {
        const detail = await getAuthorizationDetail(token);
        if (mounted.current) setLoad({ kind: 'ready', detail });
      } catch (e) {
        if (!mounted.current) return;
        setLoad({
          kind: 'failed',
          message: loadFailure(
            e,
            'Esta solicitud no existe o ya no está disponible.',
            'No pudimos cargar la solicitud.',
          ),
        });
      }
    },
    [mounted],
  );

  useEffect(() => {
    if (!pathToken) return;
    setLoad({ kind: 'loading' });
    void loadByToken(pathToken);
  }, [pathToken, loadByToken]);

  const name = typeof user?.full_name === 'string' && user.full_name.trim() !== '' ? user.full_name : 'tú';
  const final = load.kind === 'ready' && FINAL_STATES.has(load.detail.status);

  return (
    <AuthLayout>
      <h1>Autorizar acción</h1>
      <p>
        Conectado como <strong>{name}</strong>.
      </p>
      {load.kind === 'idle' && <CodeSearch onFound={(detail) => setLoad({ kind: 'ready', detail })} />}
      {load.kind === 'loading' && <p role="status">Cargando solicitud…</p>}
      {load.kind === 'failed' && (
        <p className="auth-error" role="alert">
          {load.message}
        </p>
      )}
      {load.kind === 'ready' && <RequestView detail={load.detail} reload={() => loadByToken(load.detail.token)} />}
      <p className="auth-links">
        <Link to="/">{final ? 'Volver a Quelmora' : 'Ir al inicio de Quelmora'}</Link>
      </p>
    </AuthLayout>
  );
}

function CodeSearch({ onFound }: { onFound: (detail: AuthorizationDetail) => void }) {
  const fieldId = useId();
  const mounted = useMounted();
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function search(event: FormEvent) {
    event.preventDefault();
    const wanted = code.trim();
    if (busy || wanted.length !== 6) return;
    setBusy(true);
    setError(null);
    try {
      const detail = await getAuthorizationByCode(wanted);
      if (mounted.current) onFound(detail);
    } catch (e) {
      if (mounted.current) {
        setError(loadFailure(e, 'No hay una solicitud pendiente con ese código.', 'No pudimos buscar la solicitud.'));
      }
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  return (
    <form className="auth-form" onSubmit={search}>
      <label className="auth-field" htmlFor={fieldId}>
        Código que te dictó la vendedora
        <input
          id={fieldId}
          inputMode="numeric"
          autoComplete="off"
          placeholder="000000"
          maxLength={6}
          value={code}
          onChange={(event) => setCode(event.target.value.replace(/\D/g, '').slice(0, 6))}
        />
      </label>
      {error && (
        <p className="auth-error" role="alert">
          {error}
        </p>
      )}
      <button type="submit" className="auth-button" disabled={busy || code.trim().length !== 6}>
        {busy ? 'Buscando…' : 'Buscar solicitud'}
      </button>
    </form>
  );
}

function RequestView({ detail, reload }: { detail: AuthorizationDetail; reload: () => Promise<void> }) {
  const mounted = useMounted();
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState<string | null>(null);
  const [pinFallback, setPinFallback] = useState(false);
  const { token } = detail;

  async function approve() {
    if (busy !== null) return;
    setBusy('approve');
    setError(null);
    try {
      try {
        await approveAuthorization(token);
      } catch (first) {
        const refusal = detailRecord(first);
        if (!isApiStatus(first, 403) || refusal.reason !== 'webauthn_required') throw first;
        // The service wants the owner's fingerprint for this one; the PIN may stand in when it fails.
        try {
          const { ceremonyId, optionsJSON } = splitCeremonyOptions(await webauthnAuthOptions('authorization', token));
          const assertion = await runAuthenticationCeremony('authorization', optionsJSON);
          await approveAuthorization(token, { webauthn: assertion, ceremony_id: ceremonyId });
        } catch (second) {
          if (refusal.pin_fallback === true) {
            if (mounted.current) setPinFallback(true);
            return;
          }
          throw second;
        }
      }
      await reload();
    } catch (e) {
      if (!mounted.current) return;
      setError(e instanceof WebauthnCeremonyError ? e.userMessage : errorMessage(e, 'No pudimos aprobar.'));
    } finally {
      if (mounted.current) setBusy(null);
    }
  }

  async function deny() {
    if (busy !== null) return;
    setBusy('deny');
    setError(null);
    try {
      await denyAuthorization(token);
      await reload();
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No pudimos rechazar.'));
    } finally {
      if (mounted.current) setBusy(null);
    }
  }

  const pending = detail.status === 'pending';
  return (
    <section className="authorize-request">
      {detail.company_display_name && <p className="authorize-request__company">{detail.company_display_name}</p>}
      <p className="authorize-request__description">{detail.description}</p>
      {typeof detail.amount === 'number' && <p>Monto: {formatMoney(detail.amount)}</p>}
      {detail.requester_label && <p className="auth-hint">Solicitado por {detail.requester_label}</p>}
      <p className="auth-hint">Vence: {formatTime(detail.expires_at)}</p>

      {pending && !pinFallback && (
        <div className="authorize-request__actions">
          <button type="button" className="auth-button" disabled={busy !== null} onClick={approve}>
            {busy === 'approve' ? 'Aprobando…' : 'Sí, autorizo'}
          </button>
          <button type="button" className="auth-button auth-button--danger" disabled={busy !== null} onClick={deny}>
            {busy === 'deny' ? 'Rechazando…' : 'No autorizar'}
          </button>
        </div>
      )}
      {pending && pinFallback && (
        <PinApproval
          token={token}
          onApproved={reload}
          onBack={() => {
            setPinFallback(false);
            setError(null);
          }}
        />
      )}
      {error && (
        <p className="auth-error" role="alert">
          {error}
        </p>
      )}
      <FinalState status={detail.status} />
    </section>
  );
}

function PinApproval({
  token,
  onApproved,
  onBack,
}: {
  token: string;
  onApproved: () => Promise<void>;
  onBack: () => void;
}) {
  const fieldId = useId();
  const mounted = useMounted();
  const [pin, setPin] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function submit(event?: FormEvent) {
    event?.preventDefault();
    if (busy || pin.length < PIN_MIN_DIGITS) return;
    setBusy(true);
    setError(null);
    try {
      await approveAuthorization(token, { pin });
      await onApproved();
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'PIN incorrecto.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  return (
    <form className="authorize-pin" onSubmit={submit}>
      <p>No pudimos usar la huella. Ingresa tu PIN de bloqueo para autorizar.</p>
      <label htmlFor={fieldId} className="authorization-label">
        PIN de bloqueo
      </label>
      <PinField id={fieldId} value={pin} onChange={setPin} onEnter={() => void submit()} disabled={busy} autoFocus />
      {error && (
        <p className="auth-error" role="alert">
          {error}
        </p>
      )}
      <button type="submit" className="auth-button" disabled={busy || pin.length < PIN_MIN_DIGITS}>
        {busy ? 'Aprobando…' : 'Autorizar con PIN'}
      </button>
      <button type="button" className="auth-link-button" disabled={busy} onClick={onBack}>
        Volver a intentar con huella
      </button>
    </form>
  );
}

function FinalState({ status }: { status: string }) {
  if (status === 'approved') {
    return (
      <div className="authorize-final authorize-final--ok">
        <p className="authorize-final__title">✓ Autorizado</p>
        <p>Listo. La vendedora ya puede completar la acción en el computador.</p>
      </div>
    );
  }
  if (status === 'consumed') {
    return (
      <div className="authorize-final">
        <p className="authorize-final__title">Acción completada</p>
        <p>La autorización ya se usó.</p>
      </div>
    );
  }
  if (status === 'denied') {
    return (
      <div className="authorize-final">
        <p className="authorize-final__title">Solicitud rechazada</p>
      </div>
    );
  }
  if (status === 'expired') {
    return (
      <div className="authorize-final">
        <p className="authorize-final__title">Solicitud expirada</p>
        <p>Tiene 5 minutos de vida. Pídele a la vendedora que genere una nueva.</p>
      </div>
    );
  }
  return null;
}
