import { QRCodeSVG } from 'qrcode.react';
import { type FormEvent, useEffect, useId, useRef, useState } from 'react';
import { Dialog } from '../../selling/Dialog';
import {
  type AuthorizationActionType,
  type AuthorizationRequest,
  createAuthorization,
  getAuthorizationStatus,
} from '../api/authorizations';
import { ApiError, getAuthErrorReason } from '../api/errors';
import { useMounted } from '../auth/useMounted';
import { PinField } from '../lock/PinField';
import { authorizationTexts, formatShortCode } from './actionTexts';
import './authorization.css';

/** The owner's phone is asked about the request this often; the first time after one interval. */
export const AUTHORIZATION_POLL_MS = 2_500;

export interface OwnerAuthorizationDialogProps {
  actionType: AuthorizationActionType;
  /** The sale, work order or reservation the action touches. */
  actionRefId: number | string;
  refund: boolean;
  /** Pesos the action moves, when it moves any; the approval is bound to it. */
  amount?: number | null;
  title?: string;
  text?: string;
  /** Sends the action again with the owner's PIN (in its body). */
  runWithPin: (pin: string) => Promise<void>;
  /** Sends the action again with the token of an approval granted on the owner's phone. */
  runWithToken: (token: string) => Promise<void>;
  /** The action went through: the screen completes its flow. */
  onDone: () => void;
  onClose: () => void;
}

type Tab = 'pin' | 'phone';

function messageOf(error: unknown, fallback: string): string {
  if (error instanceof ApiError) return error.message;
  return error instanceof Error && error.message !== '' ? error.message : fallback;
}

/** A restricted action authorised on the spot with the owner's PIN, or from the owner's phone. */
export function OwnerAuthorizationDialog(props: OwnerAuthorizationDialogProps) {
  const { actionType, amount, onClose } = props;
  const texts = authorizationTexts(actionType, amount);
  const [tab, setTab] = useState<Tab>('pin');
  const tabsId = useId();

  return (
    <Dialog title={props.title ?? texts.title} onClose={onClose} className="authorization-dialog">
      <p>{props.text ?? texts.text}</p>
      <div role="tablist" aria-label="Cómo autorizar" className="authorization-tabs">
        <button
          type="button"
          role="tab"
          id={`${tabsId}-pin`}
          aria-selected={tab === 'pin'}
          aria-controls={`${tabsId}-pin-panel`}
          className="authorization-tab"
          onClick={() => setTab('pin')}
        >
          PIN del dueño
        </button>
        <button
          type="button"
          role="tab"
          id={`${tabsId}-phone`}
          aria-selected={tab === 'phone'}
          aria-controls={`${tabsId}-phone-panel`}
          className="authorization-tab"
          onClick={() => setTab('phone')}
        >
          Desde el celular
        </button>
      </div>
      {tab === 'pin' ? (
        <div role="tabpanel" id={`${tabsId}-pin-panel`} aria-labelledby={`${tabsId}-pin`}>
          <PinTab {...props} />
        </div>
      ) : (
        <div role="tabpanel" id={`${tabsId}-phone-panel`} aria-labelledby={`${tabsId}-phone`}>
          <PhoneTab {...props} />
        </div>
      )}
    </Dialog>
  );
}

function PinTab({ runWithPin, onDone, onClose }: OwnerAuthorizationDialogProps) {
  const fieldId = useId();
  const mounted = useMounted();
  const [pin, setPin] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function submit(event?: FormEvent) {
    event?.preventDefault();
    if (busy || pin === '') return;
    setBusy(true);
    setError(null);
    try {
      await runWithPin(pin);
      if (mounted.current) onDone();
    } catch (e) {
      if (!mounted.current) return;
      const reason = getAuthErrorReason(e);
      if (reason === 'owner_authorization_invalid') setError('PIN incorrecto. Inténtalo de nuevo.');
      else if (reason === 'owner_pin_not_configured') {
        setError('El dueño no tiene PIN configurado (Configuración → Seguridad).');
      } else setError(messageOf(e, 'No se pudo autorizar.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  return (
    <form className="authorization-pin" onSubmit={submit}>
      <label htmlFor={fieldId} className="authorization-label">
        PIN del dueño
      </label>
      <PinField id={fieldId} value={pin} onChange={setPin} onEnter={() => void submit()} disabled={busy} autoFocus />
      {error && (
        <p className="authorization-error" role="alert">
          {error}
        </p>
      )}
      <div className="sales-dialog__actions">
        <button type="button" className="authorization-button authorization-button--secondary" onClick={onClose}>
          Cancelar
        </button>
        <button type="submit" className="authorization-button" disabled={busy || pin === ''}>
          {busy ? 'Verificando…' : 'Autorizar'}
        </button>
      </div>
    </form>
  );
}

type PhoneStep =
  | { kind: 'start'; error: string | null }
  | { kind: 'creating' }
  | { kind: 'pending'; request: AuthorizationRequest }
  | { kind: 'running'; request: AuthorizationRequest }
  | { kind: 'failed'; message: string }
  | { kind: 'denied' }
  | { kind: 'expired' };

function PhoneTab({
  actionType,
  actionRefId,
  refund,
  amount,
  runWithToken,
  onDone,
  onClose,
}: OwnerAuthorizationDialogProps) {
  const mounted = useMounted();
  const [step, setStep] = useState<PhoneStep>({ kind: 'start', error: null });
  const run = useRef(runWithToken);
  run.current = runWithToken;
  const done = useRef(onDone);
  done.current = onDone;

  async function ask() {
    setStep({ kind: 'creating' });
    try {
      const request = await createAuthorization({
        action_type: actionType,
        action_ref_id: actionRefId,
        refund,
        amount: amount ?? null,
      });
      if (mounted.current) setStep({ kind: 'pending', request });
    } catch (e) {
      if (mounted.current) setStep({ kind: 'start', error: messageOf(e, 'No se pudo crear la solicitud.') });
    }
  }

  // Waits for the owner; closing the dialog (or leaving this tab) stops asking and drops late answers.
  const token = step.kind === 'pending' ? step.request.token : null;
  useEffect(() => {
    if (token === null) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const schedule = () => {
      timer = setTimeout(() => void poll(), AUTHORIZATION_POLL_MS);
    };
    const poll = async () => {
      let status: string;
      try {
        status = (await getAuthorizationStatus(token)).status;
      } catch {
        if (live) schedule();
        return;
      }
      if (!live) return;
      if (status === 'approved') {
        live = false;
        await complete(token);
      } else if (status === 'denied') setStep({ kind: 'denied' });
      else if (status === 'expired' || status === 'consumed') setStep({ kind: 'expired' });
      else schedule();
    };
    const complete = async (approved: string) => {
      setStep((current) => (current.kind === 'pending' ? { kind: 'running', request: current.request } : current));
      try {
        await run.current(approved);
        if (mounted.current) done.current();
      } catch (e) {
        if (mounted.current) setStep({ kind: 'failed', message: messageOf(e, 'No se pudo completar la acción.') });
      }
    };
    schedule();
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [token, mounted]);

  if (step.kind === 'start' || step.kind === 'creating') {
    return (
      <div className="authorization-phone">
        <p>
          Genera una solicitud y aprueba desde tu celular (escaneando el QR o ingresando el código en Quelmora →
          Autorizar).
        </p>
        {step.kind === 'start' && step.error && (
          <p className="authorization-error" role="alert">
            {step.error}
          </p>
        )}
        <div className="sales-dialog__actions">
          <button type="button" className="authorization-button authorization-button--secondary" onClick={onClose}>
            Cancelar
          </button>
          <button
            type="button"
            className="authorization-button"
            disabled={step.kind === 'creating'}
            onClick={() => void ask()}
          >
            {step.kind === 'creating' ? 'Generando…' : 'Pedir aprobación al dueño'}
          </button>
        </div>
      </div>
    );
  }

  if (step.kind === 'denied') {
    return (
      <div className="authorization-phone">
        <p className="authorization-error" role="alert">
          El dueño rechazó la solicitud.
        </p>
        <div className="sales-dialog__actions">
          <button type="button" className="authorization-button" onClick={onClose}>
            Cerrar
          </button>
        </div>
      </div>
    );
  }

  if (step.kind === 'expired' || step.kind === 'failed') {
    return (
      <div className="authorization-phone">
        <p className="authorization-error" role="alert">
          {step.kind === 'expired' ? 'La solicitud expiró. Genera una nueva.' : step.message}
        </p>
        <div className="sales-dialog__actions">
          <button type="button" className="authorization-button authorization-button--secondary" onClick={onClose}>
            Cancelar
          </button>
          <button
            type="button"
            className="authorization-button"
            onClick={() => setStep({ kind: 'start', error: null })}
          >
            Pedir de nuevo
          </button>
        </div>
      </div>
    );
  }

  const { request } = step;
  return (
    <div className="authorization-phone authorization-phone--pending">
      <QRCodeSVG value={request.approve_url} size={150} title="Código para autorizar desde el celular" />
      <p>o dicta este código</p>
      <p className="authorization-code" data-testid="authorization-code">
        {formatShortCode(request.short_code)}
      </p>
      <p className="authorization-waiting" role="status">
        {step.kind === 'running' ? 'Aprobado. Completando la acción…' : 'Esperando la aprobación del dueño…'}
      </p>
      <div className="sales-dialog__actions">
        <button type="button" className="authorization-button authorization-button--secondary" onClick={onClose}>
          Cancelar
        </button>
      </div>
    </div>
  );
}
