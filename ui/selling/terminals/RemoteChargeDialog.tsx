// A charge on the driven terminal for an operation other than a sale (an exchange difference, a
// deposit): registered only once the terminal approves it, so nothing waits for review.
import { formatMoney } from '../../core/money';
import { Dialog } from '../Dialog';
import { TerminalChargePanel, type TerminalChargePanelProps } from './TerminalChargePanel';
import './terminals.css';

export interface RemoteChargeDialogProps extends Omit<TerminalChargePanelProps, 'onLeavePending'> {
  title: string;
  context: string;
}

export function RemoteChargeDialog({ title, context, ...panel }: RemoteChargeDialogProps) {
  return (
    // The charge may be on the terminal already: the dialog closes only through the panel's choices.
    <Dialog title={title} onClose={() => undefined}>
      <p>
        Quelmora está cobrando automáticamente en la maquinita. El abono se registra solo si el cobro queda aprobado.
      </p>
      <p className="terminal-amount">{formatMoney(panel.amountClp)}</p>
      <p className="terminal-note">{context}</p>
      <TerminalChargePanel {...panel} />
    </Dialog>
  );
}
