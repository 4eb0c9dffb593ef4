// Pieces shared by the forms of the security page: the password that confirms a change, the
// form's frame and error line, and what the page knows about the owner's phone with the warning
// box that the phone forms ask for when no phone is known to be connected.
import { type FormEvent, type ReactNode, useEffect, useId, useState } from 'react';
import type { SecurityOverview } from '../api/screenLock';

/** What the page knows about the owner's phone, for the notices of the phone forms. */
export type PhoneState =
  { kind: 'connected'; label: string } | { kind: 'missing' } | { kind: 'unknown'; stale: boolean };

/** An overview that never arrived is "unknown"; one that failed to reload is stale. */
export function phoneState(overview: SecurityOverview | null, stale: boolean): PhoneState {
  if (overview === null) return { kind: 'unknown', stale: false };
  if (stale) return { kind: 'unknown', stale: true };
  if (overview.mobile_session) return { kind: 'connected', label: overview.mobile_session_label || 'celular' };
  return { kind: 'missing' };
}

export function PasswordField({
  value,
  onChange,
  hint,
}: {
  value: string;
  onChange: (v: string) => void;
  hint?: string;
}) {
  const id = useId();
  const hintId = useId();
  return (
    <div className="security-field">
      <label htmlFor={id}>Tu contraseña actual</label>
      <input
        id={id}
        type="password"
        autoComplete="current-password"
        value={value}
        aria-describedby={hint ? hintId : undefined}
        onChange={(event) => onChange(event.target.value)}
      />
      {hint && (
        <p id={hintId} className="security-hint">
          {hint}
        </p>
      )}
    </div>
  );
}

export function FormError({ message }: { message: string | null }) {
  if (!message) return null;
  return (
    <p className="security-error" role="alert">
      {message}
    </p>
  );
}

export function FormShell({
  title,
  children,
  onSubmit,
}: {
  title: string;
  children: ReactNode;
  onSubmit: (e: FormEvent) => void;
}) {
  const titleId = useId();
  return (
    <form className="security-form" aria-labelledby={titleId} onSubmit={onSubmit} noValidate>
      <h5 id={titleId}>{title}</h5>
      {children}
    </form>
  );
}

export function PhoneNotice({
  phone,
  connectedText,
  onRecheck,
  rechecking,
}: {
  phone: PhoneState;
  connectedText: (label: string) => string;
  onRecheck: () => void;
  rechecking: boolean;
}) {
  if (phone.kind === 'connected')
    return <p className="security-note security-note--ok">{connectedText(phone.label)}</p>;
  if (phone.kind === 'missing') {
    return (
      <div className="security-note security-note--warn">
        <p>
          <strong>Falta un paso:</strong> abre Quelmora en el navegador de tu celular y entra con tu correo y
          contraseña.
        </p>
        <button
          type="button"
          className="security-button security-button--secondary"
          disabled={rechecking}
          onClick={onRecheck}
        >
          Ya entré en mi celular — revisar de nuevo
        </button>
      </div>
    );
  }
  return (
    <div className="security-note security-note--warn">
      <p>
        {phone.stale
          ? 'No pudimos actualizar el estado de tu celular — lo que sabemos puede estar desactualizado.'
          : 'No pudimos comprobar si tu celular está conectado.'}
      </p>
      <button
        type="button"
        className="security-button security-button--secondary"
        disabled={rechecking}
        onClick={onRecheck}
      >
        Reintentar
      </button>
    </div>
  );
}

/**
 * Whether the owner ticked the warning box. A box ticked for one phone state says nothing about
 * the next one, so every change of that state clears it.
 */
export function useAcceptance(phone: PhoneState): [boolean, (accepted: boolean) => void] {
  const [accepted, setAccepted] = useState(false);
  const phoneKey = `${phone.kind}:${phone.kind === 'unknown' ? phone.stale : ''}:${
    phone.kind === 'connected' ? phone.label : ''
  }`;
  // biome-ignore lint/correctness/useExhaustiveDependencies: cleared on each change of the phone's state
  useEffect(() => setAccepted(false), [phoneKey]);
  return [accepted, setAccepted];
}

export function WarningBox({
  checked,
  onChange,
  children,
}: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  children: string;
}) {
  const id = useId();
  return (
    <div className="security-check">
      <input id={id} type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <label htmlFor={id}>{children}</label>
    </div>
  );
}
