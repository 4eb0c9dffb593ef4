import type { ReactNode } from 'react';
import './LoadingPanel.css';

export interface LoadingPanelProps {
  loading: boolean;
  /** The failed load's message: a text, or an error such as the service client's, ready to show. */
  error?: string | { message: string } | null;
  onRetry?: () => void;
  /** How many placeholder bars stand in for the content. */
  rows?: number;
  children?: ReactNode;
}

const BAR_WIDTHS = ['100%', '86%', '93%', '72%', '80%'];

/** A panel that shows placeholder bars while loading, or the failure with "Reintentar", or its content. */
export function LoadingPanel({ loading, error, onRetry, rows = 3, children }: LoadingPanelProps) {
  if (loading) {
    return (
      <div className="loading-panel" role="status" aria-busy="true">
        <span className="loading-panel__label">Cargando…</span>
        {Array.from({ length: Math.max(1, rows) }, (_, i) => (
          <div
            // biome-ignore lint/suspicious/noArrayIndexKey: placeholder bars never reorder
            key={i}
            className="loading-panel__bar"
            data-testid="loading-bar"
            aria-hidden="true"
            style={{ width: BAR_WIDTHS[i % BAR_WIDTHS.length] }}
          />
        ))}
      </div>
    );
  }
  if (error) {
    const message = typeof error === 'string' ? error : error.message;
    return (
      <div className="loading-panel loading-panel--error" role="alert">
        <p className="loading-panel__message">{message}</p>
        {onRetry && (
          <button type="button" className="loading-panel__retry" onClick={onRetry}>
            Reintentar
          </button>
        )}
      </div>
    );
  }
  return <>{children}</>;
}
