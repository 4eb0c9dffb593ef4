// Closings flagged for the owner's review: by the closer, by a difference above the tolerance, by a
// card check that could not be made, or by the service's own sweep. Each stays until acknowledged.
import { useEffect, useState } from 'react';
import { formatDate } from '../core/dates';
import { ackClosingReview, type ClosingToReview, listClosingsToReview } from './api';
import { reviewReason, reviewTitle } from './sessionTexts';

const REVIEW_DAYS = 30;

function whenClosed(item: ClosingToReview): string {
  // "15-12": day and month of the close, or the shift that is still open.
  return item.closed_at ? formatDate(item.closed_at).slice(0, 5) : 'turno abierto';
}

function ReviewItem({ item, onDone }: { item: ClosingToReview; onDone: () => void }) {
  const [sending, setSending] = useState(false);
  const notes = item.notes?.trim();
  return (
    <li className="cash-review__item">
      <p>
        {item.branch_name ?? ''} · {whenClosed(item)} — {reviewReason(item)}
      </p>
      {notes && <p className="cash-muted">“{notes}”</p>}
      <button
        type="button"
        className="cash-button"
        disabled={sending}
        onClick={() => {
          setSending(true);
          ackClosingReview(item.session_id, null).then(onDone, () => setSending(false));
        }}
      >
        {sending ? '…' : 'Listo'}
      </button>
    </li>
  );
}

export function ReviewBanner() {
  const [items, setItems] = useState<ClosingToReview[]>([]);
  const [open, setOpen] = useState(false);

  useEffect(() => {
    let live = true;
    listClosingsToReview(REVIEW_DAYS).then(
      (found) => live && setItems(found),
      // The banner is an aid: a failure leaves it hidden.
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  if (items.length === 0) return null;
  const remove = (sessionId: number) => setItems((now) => now.filter((item) => item.session_id !== sessionId));

  return (
    <section className="cash-review" aria-label="Cierres para revisar">
      <h2 className="cash-review__title">{reviewTitle(items)}</h2>
      {items.length === 1 ? (
        <ul className="cash-review__list">
          <ReviewItem item={items[0]} onDone={() => remove(items[0].session_id)} />
        </ul>
      ) : (
        <>
          <p>Se marcaron al cerrar o los encontró la revisión automática.</p>
          {!open && (
            <button type="button" className="cash-button" onClick={() => setOpen(true)}>
              Verlos
            </button>
          )}
          {open && (
            <ul className="cash-review__list">
              {items.map((item) => (
                <ReviewItem key={item.session_id} item={item} onDone={() => remove(item.session_id)} />
              ))}
            </ul>
          )}
        </>
      )}
    </section>
  );
}
