// Mercado Pago Point: the shop's account, authorised outside the application, and the Point of each
// counter branch.
import { useState } from 'react';
import { openExternalUrl } from '../../../core/api/links';
import { LoadingPanel } from '../../../core/LoadingPanel';
import {
  disconnectMercadoPagoPoint,
  getMercadoPagoPointStatus,
  listMercadoPagoPointTerminals,
  type MercadoPagoTerminal,
  selectMercadoPagoPointTerminal,
  startMercadoPagoOAuth,
  unassignMercadoPagoPointTerminal,
} from '../api';
import { dropCoverageCache } from '../coverage';
import { terminalOf } from './assignments';
import { activateOnThisDevice, forgetIfActive } from './deviceChoice';
import { failureText } from './failureText';
import type { PageActions } from './pageActions';
import { type Notice, NoticeLine } from './parts';
import { useCloudAccount } from './useCloudAccount';

export function MercadoPagoSection({ page }: { page: PageActions }) {
  const {
    account,
    items: terminals,
    branches,
    reload,
    settle,
  } = useCloudAccount<MercadoPagoTerminal>(getMercadoPagoPointStatus, listMercadoPagoPointTerminals);
  const [notice, setNotice] = useState<Notice>(null);
  const [busy, setBusy] = useState(false);
  const status = account.state === 'ready' ? account.status : null;
  const oauthReady = status?.oauth_configured !== false;

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  const authorize = () =>
    run(async () => {
      try {
        const { authorization_url } = await startMercadoPagoOAuth();
        await openExternalUrl(authorization_url);
        setNotice({
          kind: 'info',
          text: 'Se abrió Mercado Pago. Autoriza la cuenta y luego vuelve para refrescar terminales.',
        });
      } catch (error) {
        setNotice({ kind: 'err', text: `No se pudo iniciar OAuth de Mercado Pago: ${failureText(error)}` });
      }
    });

  const disconnect = () =>
    run(async () => {
      try {
        const answer = await disconnectMercadoPagoPoint();
        setNotice(null);
        await forgetIfActive('mercado_pago_point', page);
        await settle(answer);
        page.statusChanged();
      } catch (error) {
        setNotice({ kind: 'err', text: `No se pudo desconectar Mercado Pago: ${failureText(error)}` });
      }
    });

  const assign = (branchId: number, terminalId: string) =>
    run(async () => {
      try {
        dropCoverageCache();
        if (terminalId === '') {
          const answer = await unassignMercadoPagoPointTerminal(branchId);
          setNotice({ kind: 'ok', text: 'Maquinita quitada de la sucursal.' });
          await settle(answer);
        } else {
          const answer = await selectMercadoPagoPointTerminal(terminalId, branchId);
          const failed = await activateOnThisDevice('mercado_pago_point');
          page.deviceChose('mercado_pago_point');
          await page.refreshCompany();
          page.refreshActive();
          setNotice(
            failed
              ? { kind: 'err', text: failed }
              : { kind: 'ok', text: 'Maquinita asignada. Reinicia la Point si no muestra modo punto de venta.' },
          );
          await settle(answer);
        }
        page.statusChanged();
      } catch (error) {
        setNotice({ kind: 'err', text: `No se pudo actualizar la terminal Mercado Pago: ${failureText(error)}` });
      }
    });

  return (
    <section className="paydev-section" aria-labelledby="paydev-mp-title">
      <h3 id="paydev-mp-title">Conectar Mercado Pago Point</h3>
      <p className="paydev-muted">
        Autoriza la cuenta Mercado Pago del comercio, elige la Point y Quelmora la deja en modo integrado.
      </p>
      <LoadingPanel
        loading={account.state === 'loading'}
        error={account.state === 'failed' ? account.message : null}
        onRetry={() => void reload()}
        rows={2}
      >
        {status && (
          <>
            <div className="paydev-actions">
              <button
                type="button"
                className="paydev-button paydev-button--primary"
                disabled={busy || !oauthReady}
                onClick={() => void authorize()}
              >
                {status.connected ? 'Reconectar cuenta' : 'Conectar Mercado Pago'}
              </button>
              {status.connected && (
                <>
                  <button type="button" className="paydev-button" disabled={busy} onClick={() => void reload()}>
                    Refrescar terminales
                  </button>
                  <button type="button" className="paydev-button" disabled={busy} onClick={() => void disconnect()}>
                    Desconectar
                  </button>
                </>
              )}
            </div>
            {!oauthReady && (
              <p className="paydev-warning">
                Falta configurar MERCADO_PAGO_CLIENT_ID y MERCADO_PAGO_CLIENT_SECRET en el backend.
              </p>
            )}
            {status.connected && (
              <div className="paydev-assign">
                <h4>Maquinita por sucursal</h4>
                <p className="paydev-muted">
                  Cada cobro sale por la Point de la sucursal que está vendiendo. Si una sucursal no tiene Point
                  asignada, al cobrar con tarjeta verá un aviso para asignarla acá.
                </p>
                {terminals.length === 0 ? (
                  <p>
                    No hay terminales visibles todavía. Revisa que la Point esté asociada a esta cuenta y tenga una
                    caja/sucursal en Mercado Pago.
                  </p>
                ) : (
                  <ul className="paydev-branches">
                    {branches.map((branch) => {
                      const assigned = terminalOf(status, branch.id);
                      const known = terminals.some((t) => t.id === assigned?.terminal_id);
                      return (
                        <li key={branch.id} className="paydev-branch">
                          <div>
                            <strong>{branch.name}</strong>
                            <p className="paydev-muted">
                              {assigned ? assigned.terminal_label || assigned.terminal_id : 'sin Point asignada'}
                            </p>
                          </div>
                          <select
                            aria-label={`Point de ${branch.name}`}
                            value={assigned?.terminal_id ?? ''}
                            disabled={busy}
                            onChange={(event) => void assign(branch.id, event.currentTarget.value)}
                          >
                            <option value="">Sin Point</option>
                            {assigned && !known && (
                              <option value={assigned.terminal_id}>
                                {assigned.terminal_label || assigned.terminal_id}
                              </option>
                            )}
                            {terminals.map((terminal) => (
                              <option key={terminal.id} value={terminal.id}>
                                {terminal.label || terminal.id}
                              </option>
                            ))}
                          </select>
                        </li>
                      );
                    })}
                  </ul>
                )}
              </div>
            )}
          </>
        )}
      </LoadingPanel>
      <NoticeLine notice={notice} />
    </section>
  );
}
