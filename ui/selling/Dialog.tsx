import { type ReactNode, useEffect, useId, useRef } from 'react';
import './Dialog.css';

export interface DialogProps {
  title: string;
  onClose: () => void;
  children: ReactNode;
  className?: string;
}

/** A modal panel over the counter; Escape closes it, and focus starts on its first field or button. */
export function Dialog({ title, onClose, children, className }: DialogProps) {
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const first = panel.current?.querySelector<HTMLElement>('input, select, textarea, button:not([disabled])');
    first?.focus();
  }, []);

  return (
    <div className="sales-dialog__backdrop">
      <div
        ref={panel}
        className={className ? `sales-dialog ${className}` : 'sales-dialog'}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.stopPropagation();
            close.current();
          }
        }}
      >
        <h2 id={titleId} className="sales-dialog__title">
          {title}
        </h2>
        {children}
      </div>
    </div>
  );
}
