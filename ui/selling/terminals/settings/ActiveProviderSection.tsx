// "Activo ahora": the provider this device charges with and whether it is ready.
import type { ActiveProvider } from './useActiveProvider';

export function ActiveProviderSection({ active }: { active: ActiveProvider }) {
  const { info, error } = active;
  return (
    <section className="paydev-section" aria-labelledby="paydev-active-title">
      <div className="paydev-section__head">
        <h3 id="paydev-active-title">Activo ahora</h3>
        <button type="button" className="paydev-button" onClick={active.refresh}>
          Refrescar
        </button>
      </div>
      {info && (
        <p>
          <strong>{info.displayName}</strong>
          <br />
          <span className={info.ready ? 'paydev-ready' : 'paydev-not-ready'}>
            {`versión ${info.version} · `}
            {info.ready ? 'Listo' : info.notReadyReason || 'No listo'}
          </span>
        </p>
      )}
      {!info && !error && (
        <p className="paydev-muted" role="status">
          Leyendo el estado…
        </p>
      )}
      {error && (
        <p className="paydev-notice paydev-notice--err" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
