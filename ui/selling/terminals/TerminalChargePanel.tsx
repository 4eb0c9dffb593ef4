// The charge on a driven terminal, as every charging screen shows it: progress, the outcome, and the
// seller's choices when nobody can tell how it ended.
import { useEffect, useRef, useState } from 'react';
import {
  cardLine,
  endingOf,
  errorClass,
  failureLine,
  isCloud,
  providerName,
  runningHelp,
  statusText,
} from './panelRules';
import {
  type CardTerminalProvider,
  type ChargeEnding,
  isFinal,
  type PaymentResult,
  type PaymentStatus,
  type TerminalVoucher,
} from './types';
import { voucherFromResult } from './voucher';
import './terminals.css';

/** The pause between "Aprobado" on screen and the approval being handed on. */
export const APPROVAL_HANDOFF_MS = 900;

export interface TerminalChargePanelProps {
  provider: CardTerminalProvider;
  amountClp: number;
  ticketNumber: string;
  branchId: number | null;
  attemptKey: string | null;
  /** The approval, once; null when the seller declares an approval the provider cannot confirm. */
  onApproved: (voucher: TerminalVoucher | null) => void;
  /** The seller closed a charge that did not go through. */
  onFailed: (how: ChargeEnding) => void;
  /** Offered where the operation can wait for review (a sale); absent elsewhere. */
  onLeavePending?: () => void;
  /** The moment an approval is known, before anything can close the panel: the journal keeps it. */
  onApprovalKnown?: (voucher: TerminalVoucher) => void;
  /** The approval is being registered: every button waits. */
  registering: boolean;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function TerminalChargePanel({
  provider,
  amountClp,
  ticketNumber,
  branchId,
  attemptKey,
  onApproved,
  onFailed,
  onLeavePending,
  onApprovalKnown,
  registering,
}: TerminalChargePanelProps) {
  const [status, setStatus] = useState<PaymentStatus>('pending');
  const [last, setLast] = useState<PaymentResult | null>(null);
  const [slow, setSlow] = useState(false);
  const [stuckPending, setStuckPending] = useState(false);
  const [tookCharge, setTookCharge] = useState(false);
  const [probed, setProbed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [cancelHelp, setCancelHelp] = useState(false);
  const [cancelling, setCancelling] = useState(false);
  const [declaring, setDeclaring] = useState(false);

  const closed = useRef(false);
  const started = useRef(false);
  const approvalSent = useRef(false);
  const abort = useRef<AbortController | null>(null);
  const pendingAbort = useRef<ReturnType<typeof setTimeout> | null>(null);
  const callbacks = useRef({ onApproved, onApprovalKnown });
  callbacks.current = { onApproved, onApprovalKnown };

  const cloud = isCloud(provider.id);
  const final = isFinal(status);
  const running = !final;

  // The charge starts once, with what the panel was opened for.
  // biome-ignore lint/correctness/useExhaustiveDependencies: started once on purpose
  useEffect(() => {
    closed.current = false;
    if (pendingAbort.current) clearTimeout(pendingAbort.current);
    if (!started.current) {
      started.current = true;
      const controller = new AbortController();
      abort.current = controller;
      void run(controller.signal);
    }
    return () => {
      // Closing the panel never cancels the charge on the terminal; it only stops watching it.
      closed.current = true;
      pendingAbort.current = setTimeout(() => abort.current?.abort(), 0);
    };
  }, []);

  function show(result: PaymentResult) {
    if (closed.current) return;
    setLast(result);
    setStatus(result.status);
    setSlow(Boolean(result.slow));
    setStuckPending(Boolean(result.stuckPending));
    if (result.status !== 'pending' && result.status !== 'error') setTookCharge(true);
    if (result.probed) setProbed(true);
  }

  function approved(result: PaymentResult) {
    const voucher = voucherFromResult(provider.id, result);
    // Kept before the hand-off pause, so a panel closed meanwhile does not lose a charged card.
    if (voucher) callbacks.current.onApprovalKnown?.(voucher);
    setTimeout(() => {
      if (closed.current || approvalSent.current) return;
      approvalSent.current = true;
      callbacks.current.onApproved(voucher);
    }, APPROVAL_HANDOFF_MS);
  }

  async function run(signal: AbortSignal) {
    let result: PaymentResult;
    try {
      result = await provider.startSale({ amountClp, ticketNumber, branchId, attemptKey, signal }, (progress) => {
        show(progress);
      });
    } catch (failure) {
      if (closed.current) return;
      setStatus('error');
      setError(errorText(failure));
      return;
    }
    if (!isFinal(result.status)) return;
    show(result);
    if (result.status === 'approved') {
      approved(result);
      return;
    }
    if (!closed.current) setError(failureLine(result));
  }

  function close(action: () => void) {
    closed.current = true;
    abort.current?.abort();
    action();
  }

  const failed = (current: PaymentStatus) => close(() => onFailed(endingOf(current)));

  async function cancelRemotely() {
    if (!last) return;
    setCancelling(true);
    try {
      await provider.cancelSale(last.sessionId);
      close(() => onFailed('declared'));
    } catch (failure) {
      setError(`No se pudo cancelar remoto: ${errorText(failure)}`);
      setCancelHelp(true);
    } finally {
      setCancelling(false);
    }
  }

  function declareApproved() {
    if (approvalSent.current) return;
    approvalSent.current = true;
    setDeclaring(true);
    onApproved(null);
  }

  const busy = registering || cancelling || declaring;
  const card = cardLine(last);
  const cloudError = cloud && status === 'error';
  const kind = cloudError ? errorClass(tookCharge, probed, Boolean(onLeavePending)) : null;
  const name = providerName(provider.id);

  let actions: React.ReactNode = null;
  if (status === 'approved') {
    actions = null;
  } else if (running && cancelHelp) {
    actions = (
      <>
        <button type="button" disabled={busy} onClick={() => failed(status)}>
          Ya cancelé en la maquinita — cerrar
        </button>
        {onLeavePending && (
          <button type="button" disabled={busy} onClick={() => close(onLeavePending)}>
            No pude cancelar — resolver después en Ventas
          </button>
        )}
      </>
    );
  } else if (kind === 'never_reached') {
    actions = (
      <button type="button" className="terminal-primary" disabled={busy} onClick={() => failed(status)}>
        Cerrar y reintentar
      </button>
    );
  } else if (kind === 'not_responding' && onLeavePending) {
    actions = (
      <button type="button" className="terminal-primary" disabled={busy} onClick={() => close(onLeavePending)}>
        Dejar en revisión y seguir atendiendo
      </button>
    );
  } else if (kind === 'lost_communication') {
    actions = (
      <>
        {onLeavePending ? (
          <button type="button" disabled={busy} onClick={() => close(onLeavePending)}>
            Se cobró o no estoy segura — resolver en Ventas
          </button>
        ) : (
          <button type="button" disabled={busy} onClick={declareApproved}>
            {declaring || registering ? 'Registrando…' : 'Sí, salió aprobado — registrar el cobro'}
          </button>
        )}
        <button type="button" disabled={busy} onClick={() => failed(status)}>
          {onLeavePending ? 'Verifiqué: NO se cobró — cerrar y rehacer venta' : 'Verifiqué: NO se cobró — cerrar'}
        </button>
      </>
    );
  } else if (running && provider.id === 'transbank_c2c') {
    actions = (
      <button type="button" disabled={busy || !last} onClick={() => void cancelRemotely()}>
        {cancelling ? 'Cancelando…' : 'Cancelar cobro'}
      </button>
    );
  } else if (running) {
    actions = (
      <button type="button" disabled={busy} onClick={() => setCancelHelp(true)}>
        ¿Problemas con el cobro?
      </button>
    );
  } else {
    actions = (
      <button type="button" className="terminal-primary" disabled={busy} onClick={() => failed(status)}>
        Cerrar y rehacer venta
      </button>
    );
  }

  return (
    <div className="terminal-panel" data-status={status}>
      <p className="terminal-panel__status" role="status" aria-live="polite">
        {statusText(status, provider.id)}
      </p>
      {card && <p className="terminal-panel__card">{card}</p>}
      {running && !cancelHelp && stuckPending && (
        <p className="terminal-panel__warning">
          El cobro <strong>todavía no llega a la maquinita</strong>. Revisa que esté encendida, con internet y en Modo
          Integración. Como no llegó, <strong>no se ha cobrado nada</strong> — puedes cerrar y reintentar.
        </p>
      )}
      {running && !cancelHelp && !stuckPending && slow && (
        <p className="terminal-panel__warning">
          Está tardando más de lo normal, pero el cobro <strong>sigue vivo</strong> en la maquinita — es lo habitual
          cuando el cliente paga con crédito en cuotas. <strong>No rehagas la venta:</strong> Quelmora sigue esperando y
          lo registra sola apenas la maquinita responda.
        </p>
      )}
      {running && <RunningHelp providerId={provider.id} cancelHelp={cancelHelp} />}
      {error && (
        <p className="terminal-panel__error" role="alert">
          {error}
        </p>
      )}
      {kind === 'never_reached' && (
        <>
          <p>
            El cobro <strong>nunca llegó a la maquinita</strong>, así que no se cobró nada. Revisa que esté encendida,
            con internet y en Modo Integración, y vuelve a intentar.
          </p>
          <p>
            Si más tarde aparece este cobro en la pantalla del terminal, cancélalo ahí: quedó encolado y no corresponde
            a esta venta.
          </p>
        </>
      )}
      {kind === 'not_responding' && onLeavePending && (
        <>
          <p>
            {name} <strong>no está respondiendo</strong>, así que Quelmora no sabe si el cobro salió — y puede seguir en
            curso en la maquinita.
          </p>
          <p>
            La venta queda <strong>guardada en revisión</strong>: no se pierde. Quelmora sigue preguntando sola, y
            cuando sepas qué pasó la resuelves en Ventas con un clic.
          </p>
          <p>
            <strong>No la cobres de nuevo</strong> mientras figure en revisión.
          </p>
        </>
      )}
      {kind === 'lost_communication' && (
        <>
          <p>
            Quelmora perdió la comunicación y no sabe cómo terminó este cobro. Mira la pantalla de la maquinita (o si
            imprimió voucher): <strong>¿el cobro salió aprobado?</strong>
          </p>
          <p>
            Si el cobro <strong>sigue en curso</strong> en la maquinita, espera a que termine antes de responder. No
            rehagas la venta con el cobro todavía abierto.
          </p>
        </>
      )}
      {actions && <div className="terminal-panel__actions">{actions}</div>}
    </div>
  );
}

function RunningHelp({ providerId, cancelHelp }: { providerId: CardTerminalProvider['id']; cancelHelp: boolean }) {
  if (!cancelHelp && (providerId === 'mercado_pago_point' || providerId === 'tuu')) {
    return (
      <div className="terminal-panel__help">
        <p>{runningHelp(providerId, false)}</p>
        <p>
          ¿Necesitas cancelar? Cancela en la maquinita — <strong>Quelmora lo detecta sola</strong>.
        </p>
      </div>
    );
  }
  return <p className="terminal-panel__help">{runningHelp(providerId, cancelHelp)}</p>;
}
