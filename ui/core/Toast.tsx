import { createContext, type ReactNode, useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import './Toast.css';

export type ToastKind = 'ok' | 'err' | 'info';

export const TOAST_DURATION_MS = 4000;

export interface ToastApi {
  /** Shows a short message, replacing the one on screen, for four seconds from now. */
  show: (message: string, kind?: ToastKind) => void;
}

interface ShownToast {
  id: number;
  message: string;
  kind: ToastKind;
}

const ToastContext = createContext<ToastApi | null>(null);

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toast, setToast] = useState<ShownToast | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const lastId = useRef(0);

  const show = useCallback((message: string, kind: ToastKind = 'info') => {
    clearTimeout(timer.current);
    lastId.current += 1;
    setToast({ id: lastId.current, message, kind });
    timer.current = setTimeout(() => setToast(null), TOAST_DURATION_MS);
  }, []);

  useEffect(() => () => clearTimeout(timer.current), []);

  const api = useMemo(() => ({ show }), [show]);

  return (
    <ToastContext.Provider value={api}>
      {children}
      {/* The live region stays mounted so that screen readers announce each new message. */}
      <div className="toast-region" role="status" aria-live="polite">
        {toast && (
          // A new key restarts the entrance animation when a message replaces another.
          <div key={toast.id} className={`toast toast--${toast.kind}`} data-kind={toast.kind}>
            {toast.message}
          </div>
        )}
      </div>
    </ToastContext.Provider>
  );
}

export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (!api) throw new Error('useToast must be used inside a ToastProvider');
  return api;
}
