// The owner's quick +/− on one branch's stock, opened from the quantity in the stock cell. It
// holds only the typed amount and the hold-to-repeat timer, which stops when it closes.
import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { IdempotencyKeeper } from '../core/idempotency';
import { errorMessage } from '../core/session';
import { useToast } from '../core/Toast';
import {
  adjustFloor,
  adjustHeader,
  adjustStatus,
  adjustToast,
  popoverPlacement,
  readAdjustment,
  repeatDelay,
  steppedText,
} from './adjustPopover';
import { adjustProductStock } from './api';
import { serviceQuantity, storedQuantity } from './stockQuantity';
import type { Product, StockBranch } from './types';

export interface AdjustTarget {
  product: Product;
  branch: StockBranch;
  anchor: HTMLElement;
}

export function AdjustStockPopover({
  target,
  branches,
  onClose,
  onApplied,
}: {
  target: AdjustTarget;
  branches: StockBranch[];
  onClose: () => void;
  onApplied: (product: Product) => void;
}) {
  const { product, branch, anchor } = target;
  const mode = product.sale_mode;
  const entry = product.stocks?.find((stock) => stock.branch_id === branch.id);
  const quantity = storedQuantity(entry?.quantity, mode);
  const reserved = storedQuantity(entry?.reserved_quantity, mode);
  const floor = adjustFloor(quantity, reserved);
  const [text, setText] = useState('');
  const [saving, setSaving] = useState(false);
  const panel = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const timer = useRef<number | null>(null);
  const typedRef = useRef(0);
  const keeper = useMemo(() => new IdempotencyKeeper(), []);
  const toast = useToast();
  const titleId = useId();
  const statusId = useId();
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  const reading = readAdjustment(text, mode, floor);
  typedRef.current = reading.typed;
  const status = adjustStatus(quantity, reserved, reading, mode);
  const rect = anchor.getBoundingClientRect();
  const place = popoverPlacement(rect, window.innerWidth);

  const stopRepeat = () => {
    if (timer.current !== null) window.clearTimeout(timer.current);
    timer.current = null;
  };

  useEffect(() => {
    input.current?.focus();
    const close = () => closeRef.current();
    const outside = (event: MouseEvent) => {
      if (panel.current && !panel.current.contains(event.target as Node) && !anchor.contains(event.target as Node)) {
        close();
      }
    };
    document.addEventListener('mousedown', outside);
    window.addEventListener('scroll', close, true);
    window.addEventListener('resize', close);
    return () => {
      if (timer.current !== null) window.clearTimeout(timer.current);
      document.removeEventListener('mousedown', outside);
      window.removeEventListener('scroll', close, true);
      window.removeEventListener('resize', close);
      anchor.focus();
    };
  }, [anchor]);

  const step = (direction: 1 | -1) => {
    const next = steppedText(typedRef.current, direction, mode);
    // "−" stops at the floor: below it nothing more could be taken.
    if (direction < 0 && readAdjustment(next, mode, floor).typed < floor) return false;
    typedRef.current = readAdjustment(next, mode, floor).typed;
    setText(next);
    return true;
  };

  const startRepeat = (direction: 1 | -1) => {
    stopRepeat();
    if (!step(direction)) return;
    let count = 0;
    const again = () => {
      timer.current = window.setTimeout(() => {
        count += 1;
        if (step(direction)) again();
      }, repeatDelay(count));
    };
    again();
  };

  const apply = async () => {
    if (reading.delta === 0 || saving) return;
    setSaving(true);
    try {
      const body = keeper.withKey({ branch_id: branch.id, delta: serviceQuantity(reading.delta, mode) });
      const saved = await adjustProductStock(product.id, body);
      keeper.settle();
      const name = branches.find((b) => b.id === branch.id)?.name ?? `Sucursal ${branch.id}`;
      onApplied(saved);
      toast.show(adjustToast(reading.delta, mode, name), 'ok');
      onClose();
    } catch (failure) {
      toast.show(errorMessage(failure, 'No se pudo ajustar stock.'), 'err');
    } finally {
      setSaving(false);
    }
  };

  const holdProps = (direction: 1 | -1) => ({
    onPointerDown: (event: React.PointerEvent) => {
      if (event.button !== 0) return;
      event.preventDefault();
      startRepeat(direction);
    },
    onPointerUp: stopRepeat,
    onPointerLeave: stopRepeat,
    onPointerCancel: stopRepeat,
    // Keyboard presses step once, like a click without holding.
    onKeyDown: (event: React.KeyboardEvent) => {
      if (event.key === ' ' || event.key === 'Enter') {
        event.preventDefault();
        event.stopPropagation();
        step(direction);
      }
    },
  });

  return (
    <div
      ref={panel}
      className={`inv-adjust${place.above ? ' inv-adjust--above' : ''}`}
      style={{ top: place.top, left: place.left }}
      role="dialog"
      aria-labelledby={titleId}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.stopPropagation();
          onClose();
        } else if (event.key === 'Enter' && !(event.target instanceof HTMLButtonElement)) {
          event.preventDefault();
          void apply();
        }
      }}
    >
      <p id={titleId} className="inv-adjust__head">
        <span className="inv-sr-only">
          {product.name} en {branch.name}.{' '}
        </span>
        {adjustHeader(quantity, reserved, mode)}
      </p>
      <div className="inv-adjust__row">
        <button
          type="button"
          className="inv-button inv-adjust__step"
          title="Restar (mantén apretado para ir más rápido)"
          aria-label="Restar (mantén apretado para ir más rápido)"
          {...holdProps(-1)}
        >
          −
        </button>
        <input
          ref={input}
          className="inv-adjust__input"
          inputMode="decimal"
          placeholder="+5"
          title="Cuánto sumar (+5) o restar (−3)"
          aria-label="Cuánto sumar (+5) o restar (−3)"
          aria-describedby={statusId}
          aria-invalid={reading.problem !== null}
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
        <button
          type="button"
          className="inv-button inv-adjust__step"
          title="Sumar (mantén apretado para ir más rápido)"
          aria-label="Sumar (mantén apretado para ir más rápido)"
          {...holdProps(1)}
        >
          +
        </button>
      </div>
      <div id={statusId} aria-live="polite">
        <p className={`inv-adjust__status inv-adjust__status--${status.tone}`}>{status.text}</p>
        {status.warning && <p className="inv-adjust__warning">{status.warning}</p>}
        {reading.problem && <p className="inv-adjust__warning">{reading.problem}</p>}
      </div>
      <div className="inv-adjust__actions">
        <button type="button" className="inv-button inv-button--small" onClick={onClose}>
          Cancelar (Esc)
        </button>
        <button
          type="button"
          className="inv-button inv-button--small inv-button--primary"
          disabled={reading.delta === 0 || saving}
          onClick={() => void apply()}
        >
          Aplicar (Enter)
        </button>
      </div>
    </div>
  );
}
