import type { PublicKeyCredentialCreationOptionsJSON } from '@simplewebauthn/browser';
import { type FormEvent, forwardRef, useCallback, useEffect, useId, useRef, useState } from 'react';
import {
  deleteWebauthnCredential,
  getWebauthnCredentials,
  renameWebauthnCredential,
  type WebauthnCredential,
  webauthnRegisterOptions,
  webauthnRegisterVerify,
} from '../api/webauthn';
import { useMounted } from '../auth/useMounted';
import { formatDateTimeMedium } from '../dates';
import { isFingerprintOffered, runRegistrationCeremony, WebauthnCeremonyError } from '../session/webauthn';

const CHANGE_FAILED = 'No pudimos confirmar el cambio. Actualiza la lista y vuelve a intentarlo.';
const RELOAD_FAILED = 'No pudimos actualizar la lista. Actualízala antes de registrar otra credencial.';
const UNSUPPORTED = 'El acceso con huella no está disponible en este navegador.';

type RegisterOutcome =
  { kind: 'ok'; id: number | string } | { kind: 'cancelled' } | { kind: 'unsupported' } | { kind: 'error' };

/** A name the owner recognises in the list until they choose one. */
function deviceName(): string {
  const agent = typeof navigator === 'undefined' ? '' : navigator.userAgent;
  if (/iPhone/.test(agent)) return 'iPhone';
  if (/iPad/.test(agent)) return 'iPad';
  if (/Android/.test(agent)) return 'Android';
  if (/Windows/.test(agent)) return 'Windows';
  if (/Mac OS X|Macintosh/.test(agent)) return 'Mac';
  if (/Linux/.test(agent)) return 'Linux';
  return 'Este dispositivo';
}

/**
 * Options, the ceremony, the check on the service. A platform that refuses a passkey is asked once
 * more for a credential kept by the service instead.
 */
async function registerCredential(): Promise<RegisterOutcome> {
  if (!(await isFingerprintOffered())) return { kind: 'unsupported' };
  for (const residentKey of ['preferred', 'discouraged'] as const) {
    let options: Awaited<ReturnType<typeof webauthnRegisterOptions>>;
    try {
      options = await webauthnRegisterOptions(residentKey);
    } catch {
      return { kind: 'error' };
    }
    const { ceremony_id, ...creation } = options;
    let credential: unknown;
    try {
      credential = await runRegistrationCeremony(creation as unknown as PublicKeyCredentialCreationOptionsJSON);
    } catch (e) {
      const kind = e instanceof WebauthnCeremonyError ? e.kind : 'failed';
      if (kind === 'cancelled' || kind === 'not-completed' || kind === 'superseded') return { kind: 'cancelled' };
      if (kind === 'gave-up' || residentKey === 'discouraged') return { kind: 'error' };
      continue;
    }
    try {
      const answer = await webauthnRegisterVerify(credential, deviceName(), ceremony_id);
      return { kind: 'ok', id: answer.credential_id };
    } catch {
      return { kind: 'error' };
    }
  }
  return { kind: 'error' };
}

const REGISTER_MESSAGES: Record<RegisterOutcome['kind'], string> = {
  ok: 'Credencial registrada. Ahora prueba solo la nueva.',
  cancelled: 'Registro cancelado.',
  unsupported: UNSUPPORTED,
  error: 'No pudimos confirmar el registro. Actualiza la lista antes de registrar otra credencial.',
};

type Busy = { kind: 'register' } | { kind: 'rename' | 'delete'; id: number | string } | { kind: 'reload' } | null;

/** "Huella / Face ID": the owner's fingerprint credentials, one action at a time. */
export const FingerprintSection = forwardRef<HTMLElement>(function FingerprintSection(_props, ref) {
  const mounted = useMounted();
  const [offered, setOffered] = useState<boolean | null>(null);
  const [credentials, setCredentials] = useState<WebauthnCredential[] | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  const [notice, setNotice] = useState<{ kind: 'ok' | 'err'; text: string } | null>(null);
  const [editing, setEditing] = useState<number | string | null>(null);
  const [confirmingDelete, setConfirmingDelete] = useState<number | string | null>(null);
  const running = useRef(false);

  const reload = useCallback(async (): Promise<boolean> => {
    try {
      const answer = await getWebauthnCredentials();
      if (mounted.current) setCredentials(Array.isArray(answer?.credentials) ? answer.credentials : []);
      return true;
    } catch {
      if (mounted.current) setNotice({ kind: 'err', text: RELOAD_FAILED });
      return false;
    }
  }, [mounted]);

  useEffect(() => {
    void reload();
    void isFingerprintOffered().then((yes) => {
      if (mounted.current) setOffered(yes);
    });
  }, [reload, mounted]);

  /** Runs one action at a time; the list is read again after it, whatever its outcome. */
  async function run(next: Exclude<Busy, null>, action: () => Promise<{ kind: 'ok' | 'err'; text: string } | null>) {
    if (running.current) return;
    running.current = true;
    setBusy(next);
    setNotice(null);
    let outcome: { kind: 'ok' | 'err'; text: string } | null;
    try {
      outcome = await action();
    } catch {
      outcome = { kind: 'err', text: CHANGE_FAILED };
    }
    const reloaded = await reload();
    running.current = false;
    if (!mounted.current) return;
    setBusy(null);
    if (reloaded || outcome?.kind === 'err') setNotice(outcome);
  }

  const register = () =>
    run({ kind: 'register' }, async () => {
      const outcome = await registerCredential();
      return { kind: outcome.kind === 'ok' ? 'ok' : 'err', text: REGISTER_MESSAGES[outcome.kind] };
    });

  const rename = (id: number | string, name: string) =>
    run({ kind: 'rename', id }, async () => {
      await renameWebauthnCredential(id, name);
      if (mounted.current) setEditing(null);
      return null;
    });

  const remove = (id: number | string) =>
    run({ kind: 'delete', id }, async () => {
      await deleteWebauthnCredential(id);
      if (mounted.current) setConfirmingDelete(null);
      return null;
    });

  return (
    <section
      id="huella"
      ref={ref}
      tabIndex={-1}
      className="security-section security-section--target"
      aria-labelledby="huella-title"
    >
      <h3 id="huella-title">Huella / Face ID</h3>
      <p>
        Administra tus credenciales de acceso. Puedes ponerles un nombre que reconozcas, como «Mi celular», y probarlas
        antes de reemplazarlas.
      </p>
      {offered === false && (
        <p className="security-note security-note--warn">
          El acceso con huella no está disponible en este navegador. Puedes seguir usando tus métodos de respaldo.
        </p>
      )}
      <div className="security-actions">
        <button
          type="button"
          className="security-button"
          disabled={busy !== null || offered !== true}
          onClick={() => void register()}
        >
          {busy?.kind === 'register' ? 'Registrando…' : 'Registrar nueva credencial'}
        </button>
        <button
          type="button"
          className="security-button security-button--secondary"
          disabled={busy !== null}
          onClick={() => void run({ kind: 'reload' }, async () => null)}
        >
          Actualizar lista
        </button>
      </div>
      {notice && (
        <p className={`security-note security-note--${notice.kind === 'ok' ? 'ok' : 'err'}`} role="status">
          {notice.text}
        </p>
      )}
      {credentials === null ? (
        <p className="security-hint" role="status">
          Cargando credenciales…
        </p>
      ) : (
        <ul className="security-credentials">
          {credentials.map((credential) => (
            <li key={credential.id} className="security-credential">
              <p className="security-credential__name">
                {credential.device_name || 'Credencial sin nombre'}{' '}
                <span className="security-hint">#{credential.id}</span>
              </p>
              <p className="security-hint">Registro: {formatDateTimeMedium(credential.created_at)}</p>
              <p className="security-hint">
                {credential.last_used_at
                  ? `Último uso verificado: ${formatDateTimeMedium(credential.last_used_at)}`
                  : 'Sin uso verificado'}
              </p>
              {editing === credential.id ? (
                <RenameForm
                  initial={credential.device_name ?? ''}
                  busy={busy !== null}
                  onSave={(name) => void rename(credential.id, name)}
                  onCancel={() => setEditing(null)}
                />
              ) : confirmingDelete === credential.id ? (
                <div className="security-confirm">
                  <p>
                    ¿Eliminar esta credencial de Quelmora? Ya no servirá para entrar aquí. Conservas tus métodos de
                    respaldo.
                  </p>
                  <div className="security-actions">
                    <button
                      type="button"
                      className="security-button security-button--danger"
                      disabled={busy !== null}
                      onClick={() => void remove(credential.id)}
                    >
                      Confirmar eliminación
                    </button>
                    <button
                      type="button"
                      className="security-button security-button--secondary"
                      onClick={() => setConfirmingDelete(null)}
                    >
                      Conservar
                    </button>
                  </div>
                </div>
              ) : (
                <div className="security-actions">
                  <button
                    type="button"
                    className="security-button security-button--secondary"
                    disabled={busy !== null}
                    onClick={() => {
                      setConfirmingDelete(null);
                      setEditing(credential.id);
                    }}
                  >
                    Editar nombre
                  </button>
                  <button
                    type="button"
                    className="security-button security-button--secondary"
                    disabled={busy !== null}
                    onClick={() => {
                      setEditing(null);
                      setConfirmingDelete(credential.id);
                    }}
                  >
                    Eliminar
                  </button>
                </div>
              )}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
});

function RenameForm({
  initial,
  busy,
  onSave,
  onCancel,
}: {
  initial: string;
  busy: boolean;
  onSave: (name: string) => void;
  onCancel: () => void;
}) {
  const id = useId();
  const [name, setName] = useState(initial);
  function submit(event: FormEvent) {
    event.preventDefault();
    if (name.trim() !== '') onSave(name.trim());
  }
  return (
    <form className="security-form" onSubmit={submit}>
      <div className="security-field">
        <label htmlFor={id}>Nombre de esta credencial</label>
        <input id={id} required maxLength={120} value={name} onChange={(event) => setName(event.target.value)} />
      </div>
      <div className="security-actions">
        <button type="submit" className="security-button" disabled={busy || name.trim() === ''}>
          Guardar nombre
        </button>
        <button type="button" className="security-button security-button--secondary" onClick={onCancel}>
          Cancelar
        </button>
      </div>
    </form>
  );
}
