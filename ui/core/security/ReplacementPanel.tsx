// The steps of a running replacement: register the new credential, test only that one, and then,
// with the test's proof, retire the old one. Each button appears when its step can be taken.
import type { WebauthnCredential } from '../api/webauthn';
import { credentialName } from './CredentialRow';
import { canRetire, type Replacement } from './replacement';

export interface ReplacementPanelProps {
  replacement: Replacement;
  credentials: WebauthnCredential[];
  busy: boolean;
  offered: boolean;
  retiring: boolean;
  onRegister: () => void;
  onTestNew: () => void;
  onRetire: () => void;
  onFinish: () => void;
}

function find(credentials: WebauthnCredential[], id: number | string | null) {
  return id === null ? undefined : credentials.find((c) => String(c.id) === String(id));
}

export function ReplacementPanel(props: ReplacementPanelProps) {
  const { replacement, credentials, busy, offered } = props;
  const old = find(credentials, replacement.oldId);
  const fresh = find(credentials, replacement.newId);
  return (
    <section className="security-replacement" aria-labelledby="replacement-title">
      <h5 id="replacement-title">
        Reemplazar {credentialName(old)} #{replacement.oldId}
      </h5>
      <ol>
        <li>Registrar la nueva credencial.</li>
        <li>Probar únicamente la nueva en Quelmora.</li>
        <li>Elegir si retiras la anterior.</li>
      </ol>
      <p className="security-hint">
        No retiraremos ninguna credencial si la prueba falla. La prueba usa solo la nueva para que una anterior que no
        responde no interfiera.
      </p>
      {replacement.newId === null && (
        <p className="security-hint">
          Si ya registraste el reemplazo, puedes elegir «Usar como reemplazo» en la lista de arriba.
        </p>
      )}
      <div className="security-actions">
        {replacement.newId === null ? (
          <button type="button" className="security-button" disabled={busy || !offered} onClick={props.onRegister}>
            1. Registrar nueva
          </button>
        ) : (
          <button type="button" className="security-button" disabled={busy || !offered} onClick={props.onTestNew}>
            2. Probar solo {credentialName(fresh)} #{replacement.newId}
          </button>
        )}
        {canRetire(replacement) && (
          <button
            type="button"
            className="security-button security-button--danger"
            disabled={busy}
            onClick={props.onRetire}
          >
            {props.retiring ? 'Confirmando la retirada…' : `3. Retirar anterior #${replacement.oldId}`}
          </button>
        )}
        <button type="button" className="security-button security-button--secondary" onClick={props.onFinish}>
          Terminar sin retirar ninguna
        </button>
      </div>
    </section>
  );
}
