// Credit notes that a shop without its own type-61 folios issues on the SII portal: the list of
// what is owed, and the folio registered once it was issued there.
import { useCallback, useEffect, useId, useState } from 'react';
import { formatDate, todayInSantiago } from '../../core/dates';
import { formatMoney } from '../../core/money';
import { errorMessage } from '../../core/session';
import { useToast } from '../../core/Toast';
import { trimmedOrNull } from '../../core/text';
import { Dialog } from '../Dialog';
import { getManualNcPending, type ManualNcRow, manualNcKey, resolveManualNc } from './api';
import { documentName } from './saleTexts';

const NOTE_MAX = 300;

function rowDate(value: string | null | undefined): string {
  if (!value) return '—';
  // A plain day reads day-month-year; an instant reads as a Chilean date.
  const bare = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  return bare ? `${bare[3]}-${bare[2]}-${bare[1]}` : formatDate(value);
}

export function ManualCreditNotes() {
  const [rows, setRows] = useState<ManualNcRow[]>([]);
  const [open, setOpen] = useState<ManualNcRow | null>(null);

  const load = useCallback(async () => {
    try {
      setRows(await getManualNcPending());
    } catch {
      // A list that cannot be read is shown as empty: the sales themselves still load.
      setRows([]);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  if (rows.length === 0) return null;
  return (
    <details className="history-detail">
      <summary>
        Pendientes de nota de crédito <span className="history-badge history-badge--wait">{rows.length}</span>
      </summary>
      <p className="history-muted">
        Esta empresa emite las notas de crédito a mano en el portal del SII. Emite cada una allá con estos datos y luego
        registra el folio acá para cerrarla.
      </p>
      <ul className="history-items">
        {rows.map((row) => (
          <li key={manualNcKey(row)}>
            <span>
              {row.reason} · venta #{row.original_sale_number}
            </span>
            <span className="history-muted">
              {documentName(row.original_dte_type)} N°{row.original_dte_folio ?? '—'} · {rowDate(row.original_dte_date)}
              {row.branch_name ? ` · ${row.branch_name}` : ''}
            </span>
            <span className="history-muted">
              {row.items.map((item) => `${item.quantity} × ${item.product_name}`).join(', ')}
            </span>
            <span>{formatMoney(row.nc_amount)}</span>
            <button type="button" onClick={() => setOpen(row)}>
              Marcar emitida
            </button>
          </li>
        ))}
      </ul>
      {open && (
        <RegisterDialog
          row={open}
          onClose={() => setOpen(null)}
          onDone={() => {
            setOpen(null);
            void load();
          }}
        />
      )}
    </details>
  );
}

function RegisterDialog({ row, onClose, onDone }: { row: ManualNcRow; onClose: () => void; onDone: () => void }) {
  const ids = useId();
  const toast = useToast();
  const [folio, setFolio] = useState('');
  const [date, setDate] = useState(todayInSantiago());
  const [note, setNote] = useState('');
  const [sending, setSending] = useState(false);
  const folioValue = /^\d+$/.test(folio.trim()) ? Number(folio.trim()) : 0;
  const valid = folioValue > 0 && date !== '';

  const send = async () => {
    if (!valid || sending) return;
    setSending(true);
    try {
      await resolveManualNc({
        exchange_id: row.kind === 'exchange' ? (row.exchange_id ?? null) : null,
        sale_id: row.kind === 'cancellation' ? (row.sale_id ?? null) : null,
        folio: folioValue,
        emitted_date: date,
        note: trimmedOrNull(note),
      });
      onDone();
    } catch (error) {
      toast.show(errorMessage(error, 'No se pudo registrar la nota de crédito.'), 'err');
      setSending(false);
    }
  };

  return (
    <Dialog title="Registrar nota de crédito emitida" onClose={onClose}>
      <p>
        {row.reason} · venta #{row.original_sale_number} · {formatMoney(row.nc_amount)}. Ingresa el folio de la NC que
        emitiste en el portal del SII.
      </p>
      <label htmlFor={`${ids}-folio`}>Folio de la nota de crédito</label>
      <input
        id={`${ids}-folio`}
        inputMode="numeric"
        placeholder="Ej: 54"
        value={folio}
        onChange={(event) => setFolio(event.target.value.replace(/\D/g, ''))}
      />
      <label htmlFor={`${ids}-date`}>Fecha de emisión</label>
      <input id={`${ids}-date`} type="date" required value={date} onChange={(event) => setDate(event.target.value)} />
      <label htmlFor={`${ids}-note`}>Nota (opcional)</label>
      <input
        id={`${ids}-note`}
        maxLength={NOTE_MAX}
        placeholder="Referencia interna, si quieres"
        value={note}
        onChange={(event) => setNote(event.target.value)}
      />
      <div className="sales-dialog__actions">
        <button type="button" onClick={onClose}>
          Cancelar
        </button>
        <button type="button" disabled={!valid || sending} onClick={() => void send()}>
          {sending ? 'Registrando…' : 'Registrar'}
        </button>
      </div>
    </Dialog>
  );
}
