// One fingerprint credential in the list, with its actions: test, replace or use as the
// replacement, rename, remove. Removing asks first and is not offered during a replacement.
import { type FormEvent, useId, useState } from 'react';
import type { WebauthnCredential } from '../api/webauthn';
import { formatDateTimeMedium } from '../dates';

export function credentialName(credential: Pick<WebauthnCredential, 'device_name'> | undefined): string {
  return credential?.device_name || 'Credencial sin nombre';
}

export interface CredentialRowProps {
  credential: WebauthnCredential;
  /** Another action runs: every button waits. */
  busy: boolean;
  /** Fingerprint ceremonies are offered here. */
  offered: boolean;
  replacing: boolean;
  /** This credential is the replacement's old one, or its chosen new one. */
  role: 'old' | 'new' | null;
  editing: boolean;
  confirmingDelete: boolean;
  onTest: () => void;
  onReplace: () => void;
  onUseAsReplacement: () => void;
  onEdit: (editing: boolean) => void;
  onRename: (name: string) => void;
  onConfirmDelete: (confirming: boolean) => void;
  onDelete: () => void;
}

export function CredentialRow(props: CredentialRowProps) {
  const { credential, busy, offered } = props;
  const name = credentialName(credential);
  return (
    <li className="security-credential" data-credential-id={credential.id}>
      <p className="security-credential__name">
        {name} <span className="security-hint">#{credential.id}</span>
      </p>
      <p className="security-hint">Registro: {formatDateTimeMedium(credential.created_at)}</p>
      <p className="security-hint">
        {credential.last_used_at
          ? `Último uso verificado: ${formatDateTimeMedium(credential.last_used_at)}`
          : 'Sin uso verificado'}
      </p>
      {props.editing ? (
        <RenameForm
          initial={credential.device_name ?? ''}
          busy={busy}
          onSave={props.onRename}
          onCancel={() => props.onEdit(false)}
        />
      ) : props.confirmingDelete && !props.replacing ? (
        <div className="security-confirm">
          <p>
            ¿Eliminar esta credencial de Quelmora? Ya no servirá para entrar aquí. Conservas tus métodos de respaldo.
          </p>
          <div className="security-actions">
            <button
              type="button"
              className="security-button security-button--danger"
              disabled={busy}
              onClick={props.onDelete}
            >
              Confirmar eliminación
            </button>
            <button
              type="button"
              className="security-button security-button--secondary"
              onClick={() => props.onConfirmDelete(false)}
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
            disabled={busy || !offered}
            onClick={props.onTest}
          >
            Probar
          </button>
          {!props.replacing && (
            <button
              type="button"
              className="security-button security-button--secondary"
              disabled={busy || !offered}
              onClick={props.onReplace}
            >
              Reemplazar
            </button>
          )}
          {props.replacing && props.role === null && (
            <button
              type="button"
              className="security-button security-button--secondary"
              disabled={busy || !offered}
              onClick={props.onUseAsReplacement}
            >
              Usar como reemplazo
            </button>
          )}
          <button
            type="button"
            className="security-button security-button--secondary"
            disabled={busy}
            onClick={() => props.onEdit(true)}
          >
            Editar nombre
          </button>
          {!props.replacing && (
            <button
              type="button"
              className="security-button security-button--secondary"
              disabled={busy}
              onClick={() => props.onConfirmDelete(true)}
            >
              Eliminar
            </button>
          )}
        </div>
      )}
    </li>
  );
}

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
