// Moving a paid sale to another seller: the commission follows the sale, and the service records
// who made the change and when. The dialog keeps the choice and the reason when the change fails.
import { useEffect, useId, useState } from 'react';
import { errorMessage } from '../../core/session';
import { useToast } from '../../core/Toast';
import { trimmedOrNull } from '../../core/text';
import { Dialog } from '../Dialog';
import { listReassignableSellers, type ReassignableSeller, reassignSaleSeller, type SaleDetail } from './api';

const REASON_MAX = 500;

export interface SellerDialogProps {
  sale: SaleDetail;
  onChanged: (sale: SaleDetail) => void;
  onClose: () => void;
}

export function SellerDialog({ sale, onChanged, onClose }: SellerDialogProps) {
  const ids = useId();
  const toast = useToast();
  const [sellers, setSellers] = useState<ReassignableSeller[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [chosen, setChosen] = useState('');
  const [reason, setReason] = useState('');
  const [sending, setSending] = useState(false);

  useEffect(() => {
    let live = true;
    listReassignableSellers().then(
      (list) => live && setSellers(list.filter((seller) => seller.id !== sale.seller_id)),
      () => live && setLoadFailed(true),
    );
    return () => {
      live = false;
    };
  }, [sale.seller_id]);

  const nameOf = (seller: ReassignableSeller) => seller.full_name || `Usuario ${seller.id}`;

  const send = async () => {
    if (chosen === '' || sending) return;
    setSending(true);
    const seller = sellers?.find((candidate) => String(candidate.id) === chosen);
    try {
      const answer = await reassignSaleSeller(sale.id, Number(chosen), trimmedOrNull(reason));
      toast.show(`La venta #${sale.sale_number} quedó a nombre de ${seller?.full_name || 'la nueva vendedora'}.`, 'ok');
      onChanged({ ...sale, ...(answer as Partial<SaleDetail>), seller_name: seller?.full_name ?? null });
    } catch (error) {
      toast.show(errorMessage(error, 'No se pudo cambiar la vendedora.'), 'err');
      setSending(false);
    }
  };

  return (
    <Dialog title="Cambiar vendedora" onClose={onClose}>
      <p>
        Venta #{sale.sale_number} · hoy a nombre de {sale.seller_name || '—'}
      </p>
      <p className="history-muted">
        La comisión de esta venta pasa de una persona a la otra. El cambio queda registrado con tu nombre y la fecha.
      </p>
      {loadFailed ? (
        <p className="history-error" role="alert">
          No se pudo cargar la lista.
        </p>
      ) : sellers && sellers.length === 0 ? (
        <p>No hay otra vendedora activa a quien acreditarle esta venta.</p>
      ) : (
        <>
          <label htmlFor={`${ids}-seller`}>Pasa a</label>
          <select id={`${ids}-seller`} value={chosen} onChange={(event) => setChosen(event.target.value)}>
            <option value="">Elige a quién…</option>
            {(sellers ?? []).map((seller) => (
              <option key={seller.id} value={seller.id}>
                {nameOf(seller)}
              </option>
            ))}
          </select>
        </>
      )}
      <label htmlFor={`${ids}-reason`}>Motivo (opcional)</label>
      <textarea
        id={`${ids}-reason`}
        maxLength={REASON_MAX}
        placeholder="Ej: la atendió Rivu, se registró mal"
        value={reason}
        onChange={(event) => setReason(event.target.value)}
      />
      <div className="sales-dialog__actions">
        <button type="button" onClick={onClose}>
          Cancelar
        </button>
        <button type="button" disabled={chosen === '' || sending} onClick={() => void send()}>
          {sending ? 'Cambiando…' : 'Cambiar vendedora'}
        </button>
      </div>
    </Dialog>
  );
}
