// The seller's own confirmation of a charge taken outside Quelmora: a stand-alone terminal, a
// terminal that could not be reached, or a bank transfer.
import { useRef } from 'react';
import { formatMoney } from '../../core/money';
import { Dialog } from '../Dialog';
import './terminals.css';

export interface ManualChargeDialogProps {
  method: 'card' | 'transfer';
  /** "unreachable": the terminal's coverage could not be found out. */
  reason?: 'unreachable' | null;
  amountLabel: string;
  amountClp: number;
  context: string;
  note?: string;
  error: string | null;
  confirming: boolean;
  retrying?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
  /** Offered for an unreachable terminal: try the terminal again. */
  onRetryTerminal?: () => void;
}

function explanation(method: 'card' | 'transfer', reason: 'unreachable' | null | undefined): string {
  if (method === 'transfer') {
    return 'Verifica que la transferencia esté recibida en la cuenta del comercio antes de confirmar.';
  }
  if (reason === 'unreachable') {
    return 'No pudimos contactar la maquinita — suele ser un problema de internet pasajero. Reintenta en unos segundos; si sigue igual, cóbralo en tu maquinita como siempre.';
  }
  return 'Ingresa el monto en la maquinita, pasa la tarjeta y vuelve aquí cuando tengas el resultado.';
}

export function ManualChargeDialog({
  method,
  reason,
  amountLabel,
  amountClp,
  context,
  note,
  error,
  confirming,
  retrying = false,
  onConfirm,
  onCancel,
  onRetryTerminal,
}: ManualChargeDialogProps) {
  // A second press while the first confirmation runs must not register the money twice.
  const pressed = useRef(false);
  if (!confirming) pressed.current = false;
  const busy = confirming || retrying;
  const transfer = method === 'transfer';

  function confirm() {
    if (pressed.current || confirming) return;
    pressed.current = true;
    onConfirm();
  }

  return (
    <Dialog title="Esperando confirmación del pago" onClose={busy ? () => undefined : onCancel}>
      <p>{explanation(method, reason)}</p>
      <p>
        {amountLabel} <span className="terminal-amount">{formatMoney(amountClp)}</span>
      </p>
      <p className="terminal-note">
        {context} · {transfer ? 'Transferencia' : 'Tarjeta'}
      </p>
      <p className="terminal-note">
        Hasta que confirmes acá no queda nada registrado ni se imprime nada.{note ? ` ${note}` : ''}
      </p>
      {error && (
        <p className="terminal-panel__error" role="alert">
          {error}
        </p>
      )}
      <div className="terminal-actions">
        {reason === 'unreachable' && !transfer && onRetryTerminal && (
          <button type="button" disabled={busy} onClick={onRetryTerminal}>
            {retrying ? 'Reintentando…' : 'Reintentar con la maquinita'}
          </button>
        )}
        <button type="button" disabled={busy} onClick={onCancel}>
          {transfer ? 'No llegó' : 'No se cobró'}
        </button>
        <button type="button" className="terminal-primary" disabled={busy} onClick={confirm}>
          {confirming
            ? 'Registrando…'
            : `${transfer ? 'Transferencia recibida' : 'Cobro aprobado'} ${formatMoney(amountClp)}`}
        </button>
      </div>
    </Dialog>
  );
}
