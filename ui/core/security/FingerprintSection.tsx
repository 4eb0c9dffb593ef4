// "Huella / Face ID": the owner's fingerprint credentials. One action runs at a time and the list
// is read again after each. A replacement retires the old credential only once the new one passed
// a test within that replacement; an answer that arrives after its action was superseded (the
// replacement ended or started over, the page closed) changes nothing.
import { forwardRef, useCallback, useEffect, useRef, useState } from 'react';
import { Link } from 'react-router';
import {
  deleteWebauthnCredential,
  getWebauthnCredentials,
  renameWebauthnCredential,
  replaceWebauthnCredential,
  type WebauthnCredential,
} from '../api/webauthn';
import { useMounted } from '../auth/useMounted';
import { cancelCeremony, isCeremonyRunning, isFingerprintOffered } from '../session/webauthn';
import { CredentialRow } from './CredentialRow';
import {
  TEST_CANCELLED,
  TEST_FAILED,
  TEST_NO_CEREMONY,
  TEST_PROGRESS_TEXT,
  type TestProgress,
  testCredential,
} from './credentialTest';
import { ReplacementPanel } from './ReplacementPanel';
import { type RegisterOutcome, registerCredential } from './registerCredential';
import {
  type CredentialId,
  canRetire,
  isReplacementTest,
  nextReplacement,
  type Replacement,
  type ReplacementEvent,
} from './replacement';

const CHANGE_FAILED = 'No pudimos confirmar el cambio. Actualiza la lista y vuelve a intentarlo.';
const RELOAD_FAILED = 'No pudimos actualizar la lista. Actualízala antes de registrar otra credencial.';
const UNSUPPORTED = 'El acceso con huella no está disponible en este navegador.';

const REGISTER_MESSAGES: Record<RegisterOutcome['kind'], string> = {
  ok: 'Credencial registrada. Ahora prueba solo la nueva.',
  cancelled: 'Registro cancelado.',
  unsupported: UNSUPPORTED,
  error: 'No pudimos confirmar el registro. Actualiza la lista antes de registrar otra credencial.',
};

type Notice = { kind: 'ok' | 'err' | 'info'; text: string };

type Busy =
  | { kind: 'register' | 'reload' | 'retire' }
  | { kind: 'rename' | 'delete'; id: CredentialId }
  | { kind: 'test'; id: CredentialId; progress: TestProgress | null }
  | null;

/** What an action leaves: a notice to show and a step of the replacement, if any. */
interface Outcome {
  notice: Notice | null;
  event?: ReplacementEvent;
}

export const FingerprintSection = forwardRef<HTMLElement>(function FingerprintSection(_props, ref) {
  const mounted = useMounted();
  const [offered, setOffered] = useState<boolean | null>(null);
  const [credentials, setCredentials] = useState<WebauthnCredential[] | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  const [notice, setNotice] = useState<Notice | null>(null);
  const [editing, setEditing] = useState<CredentialId | null>(null);
  const [confirmingDelete, setConfirmingDelete] = useState<CredentialId | null>(null);
  const [replacement, setReplacement] = useState<Replacement | null>(null);
  const running = useRef(false);
  // Bumped whenever the replacement ends or starts over: answers of an older generation are dropped.
  const generation = useRef(0);
  const ownCeremony = useRef(false);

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

  // Leaving the page stops a ceremony this section started.
  useEffect(
    () => () => {
      generation.current += 1;
      if (ownCeremony.current && isCeremonyRunning()) cancelCeremony();
    },
    [],
  );

  function change(event: ReplacementEvent) {
    if (event.type === 'choose-old' || event.type === 'finish') generation.current += 1;
    setReplacement((state) => nextReplacement(state, event));
  }

  /** Runs one action at a time; the list is read again after it, whatever its outcome. */
  async function run(next: Exclude<Busy, null>, action: () => Promise<Outcome>) {
    if (running.current) return;
    running.current = true;
    const mine = generation.current;
    setBusy(next);
    setNotice(null);
    let outcome: Outcome;
    try {
      outcome = await action();
    } catch {
      outcome = { notice: { kind: 'err', text: CHANGE_FAILED } };
    }
    const reloaded = await reload();
    running.current = false;
    if (!mounted.current) return;
    setBusy(null);
    if (mine !== generation.current) return;
    if (outcome.event) change(outcome.event);
    if (reloaded || outcome.notice?.kind === 'err') setNotice(outcome.notice);
  }

  const register = (inReplacement: boolean) =>
    run({ kind: 'register' }, async () => {
      ownCeremony.current = true;
      const result = await registerCredential();
      ownCeremony.current = false;
      return {
        notice: { kind: result.kind === 'ok' ? 'ok' : 'err', text: REGISTER_MESSAGES[result.kind] },
        event: result.kind === 'ok' && inReplacement ? { type: 'registered', id: result.id } : undefined,
      };
    });

  const test = (id: CredentialId) => {
    const forReplacement = isReplacementTest(replacement, id);
    const oldId = forReplacement ? replacement?.oldId : undefined;
    return run({ kind: 'test', id, progress: null }, async () => {
      ownCeremony.current = true;
      const result = await testCredential(id, oldId, (progress) => {
        if (mounted.current) setBusy({ kind: 'test', id, progress });
      });
      ownCeremony.current = false;
      switch (result.kind) {
        case 'ok':
          return forReplacement
            ? {
                notice: {
                  kind: 'ok',
                  text: 'La nueva credencial fue validada por Quelmora. Puedes retirar la anterior.',
                },
                event: { type: 'tested', id, ceremonyId: result.ceremonyId },
              }
            : {
                notice: {
                  kind: 'ok',
                  text: 'Credencial validada por Quelmora. Se actualizó su último uso verificado.',
                },
              };
        case 'cancelled':
          return { notice: { kind: 'info', text: TEST_CANCELLED } };
        case 'no-ceremony':
          return { notice: { kind: 'err', text: TEST_NO_CEREMONY } };
        default:
          return { notice: { kind: 'err', text: TEST_FAILED } };
      }
    });
  };

  const retire = () => {
    if (!canRetire(replacement)) return;
    const { oldId, newId, proof } = replacement;
    return run({ kind: 'retire' }, async () => {
      try {
        await replaceWebauthnCredential(oldId, newId, proof);
      } catch {
        return {
          notice: {
            kind: 'err',
            text: 'No pudimos confirmar la retirada. Actualiza la lista; si la anterior sigue ahí, prueba la nueva otra vez.',
          },
          event: { type: 'retire-failed' },
        };
      }
      return {
        notice: { kind: 'ok', text: 'Reemplazo completado. Retiramos únicamente la credencial anterior que elegiste.' },
        event: { type: 'finish' },
      };
    });
  };

  const rename = (id: CredentialId, name: string) =>
    run({ kind: 'rename', id }, async () => {
      await renameWebauthnCredential(id, name);
      if (mounted.current) setEditing(null);
      return { notice: null };
    });

  const remove = (id: CredentialId) =>
    run({ kind: 'delete', id }, async () => {
      await deleteWebauthnCredential(id);
      if (mounted.current) setConfirmingDelete(null);
      return { notice: null };
    });

  function finish() {
    // Ending the replacement supersedes whatever step of it was running.
    if (busy?.kind === 'test' || busy?.kind === 'register') cancelCeremony();
    change({ type: 'finish' });
  }

  const canCeremony = offered === true;
  const isBusy = busy !== null;
  const roleOf = (id: CredentialId): 'old' | 'new' | null => {
    if (!replacement) return null;
    if (String(replacement.oldId) === String(id)) return 'old';
    if (replacement.newId !== null && String(replacement.newId) === String(id)) return 'new';
    return null;
  };

  return (
    <section
      id="huella"
      ref={ref}
      tabIndex={-1}
      className="security-section security-section--target"
      aria-labelledby="huella-title"
    >
      <h4 id="huella-title">Huella / Face ID</h4>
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
          disabled={isBusy || !canCeremony}
          onClick={() => void register(false)}
        >
          Registrar nueva credencial
        </button>
        <button
          type="button"
          className="security-button security-button--secondary"
          disabled={isBusy}
          onClick={() => void run({ kind: 'reload' }, async () => ({ notice: null }))}
        >
          Actualizar lista
        </button>
      </div>
      {busy?.kind === 'test' && busy.progress !== null && (
        <div className="security-note security-note--info" role="status">
          <p>{TEST_PROGRESS_TEXT[busy.progress]}</p>
          {busy.progress === 'waiting' && (
            <button type="button" className="security-button security-button--secondary" onClick={cancelCeremony}>
              Cancelar prueba
            </button>
          )}
        </div>
      )}
      {notice && (
        <p className={`security-note security-note--${notice.kind}`} role="status">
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
            <CredentialRow
              key={credential.id}
              credential={credential}
              busy={isBusy}
              offered={canCeremony}
              replacing={replacement !== null}
              role={roleOf(credential.id)}
              editing={editing === credential.id}
              confirmingDelete={confirmingDelete === credential.id}
              onTest={() => void test(credential.id)}
              onReplace={() => {
                setNotice(null);
                setConfirmingDelete(null);
                change({ type: 'choose-old', id: credential.id });
              }}
              onUseAsReplacement={() => {
                change({ type: 'use-as-new', id: credential.id });
                setNotice({
                  kind: 'info',
                  text: 'Elegiste una credencial de la lista. Prueba solo esa antes de retirar la anterior.',
                });
              }}
              onEdit={(on) => {
                setConfirmingDelete(null);
                setEditing(on ? credential.id : null);
              }}
              onRename={(name) => void rename(credential.id, name)}
              onConfirmDelete={(on) => {
                setEditing(null);
                setConfirmingDelete(on ? credential.id : null);
              }}
              onDelete={() => void remove(credential.id)}
            />
          ))}
        </ul>
      )}
      {replacement && credentials && (
        <ReplacementPanel
          replacement={replacement}
          credentials={credentials}
          busy={isBusy}
          offered={canCeremony}
          retiring={busy?.kind === 'retire'}
          onRegister={() => void register(true)}
          onTestNew={() => replacement.newId !== null && void test(replacement.newId)}
          onRetire={() => void retire()}
          onFinish={finish}
        />
      )}
      <p className="security-hint">
        Si la huella no funciona en un dispositivo,{' '}
        <Link to="/configuracion/seguridad/revisar-huella">abre las pruebas de diagnóstico</Link> en ese mismo
        dispositivo.
      </p>
    </section>
  );
});
