// TUU: the shop's API key and the device of each counter branch. A device assigned while the
// counter charges some other way serves only the cash close's check.
import { useId, useState } from 'react';
import { LoadingPanel } from '../../../core/LoadingPanel';
import {
  connectTuu,
  disconnectTuu,
  getTuuStatus,
  listTuuDevices,
  selectTuuDevice,
  type TuuDevice,
  unassignTuuDevice,
} from '../api';
import { dropCoverageCache } from '../coverage';
import { deviceOf, tuuDeviceLabel } from './assignments';
import { activateOnThisDevice, forgetIfActive } from './deviceChoice';
import { failureText } from './failureText';
import type { PageActions } from './pageActions';
import { type Notice, NoticeLine, Step } from './parts';
import { useCloudAccount } from './useCloudAccount';

export const TUU_KEY_MISSING =
  'Pega la API Key de TUU. La encuentras en el portal de comercios de TUU: Espacio de trabajo → Pagos → Configuración → API.';

export function TuuSection({ page }: { page: PageActions }) {
  const {
    account,
    items: devices,
    branches,
    reload,
    settle,
  } = useCloudAccount<TuuDevice>(getTuuStatus, listTuuDevices);
  const keyId = useId();
  const [apiKey, setApiKey] = useState('');
  const [notice, setNotice] = useState<Notice>(null);
  const [busy, setBusy] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const status = account.state === 'ready' ? account.status : null;

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  const connect = () => {
    if (apiKey.trim() === '') {
      setNotice({ kind: 'err', text: TUU_KEY_MISSING });
      return;
    }
    setConnecting(true);
    void run(async () => {
      try {
        const answer = await connectTuu(apiKey.trim());
        setApiKey('');
        setNotice({ kind: 'ok', text: 'Cuenta TUU conectada. Ahora elige la maquinita.' });
        await settle(answer);
        page.statusChanged();
      } catch (error) {
        setNotice({ kind: 'err', text: `No se pudo conectar TUU: ${failureText(error)}` });
      } finally {
        setConnecting(false);
      }
    });
  };

  const disconnect = () =>
    run(async () => {
      try {
        const answer = await disconnectTuu();
        setNotice(null);
        await forgetIfActive('tuu', page);
        await settle(answer);
        page.statusChanged();
      } catch (error) {
        setNotice({ kind: 'err', text: `No se pudo desconectar TUU: ${failureText(error)}` });
      }
    });

  const assign = (branchId: number, serial: string) =>
    run(async () => {
      try {
        dropCoverageCache();
        if (serial === '') {
          const answer = await unassignTuuDevice(branchId);
          setNotice({ kind: 'ok', text: 'Maquinita quitada de la sucursal.' });
          await settle(answer);
        } else {
          const answer = await selectTuuDevice(serial, branchId);
          if (page.chosen === 'tuu') {
            const failed = await activateOnThisDevice('tuu');
            await page.refreshCompany();
            page.refreshActive();
            setNotice(
              failed
                ? { kind: 'err', text: failed }
                : { kind: 'ok', text: 'Maquinita asignada. Déjala en Modo Integración para recibir los cobros.' },
            );
          } else {
            setNotice({
              kind: 'ok',
              text: 'Maquinita asignada. Quelmora la consultará al cerrar la caja. El cobro sigue como lo tienes configurado abajo.',
            });
          }
          await settle(answer);
        }
        page.statusChanged();
      } catch (error) {
        setNotice({ kind: 'err', text: `No se pudo actualizar la maquinita TUU: ${failureText(error)}` });
      }
    });

  return (
    <section className="paydev-section" aria-labelledby="paydev-tuu-title">
      <h3 id="paydev-tuu-title">Conectar TUU (Haulmer)</h3>
      <p className="paydev-muted">Pega la API Key del comercio, elige la maquinita y déjala en Modo Integración.</p>
      <ul className="paydev-steps">
        <Step lead="1. Saca la API Key">
          del portal de comercios de TUU: Espacio de trabajo → Pagos → Configuración → API.
        </Step>
        <Step lead="2. Deja la maquinita en Modo Integración:">
          en el equipo, abre la app Pago → Pagos Haulmer → ingresa el código → menú ☰ → Modo Integración.
        </Step>
        <Step lead="3. Conecta y elige la maquinita">
          acá abajo. La maquinita necesita su propia conexión a internet (WiFi o chip).
        </Step>
      </ul>
      <LoadingPanel
        loading={account.state === 'loading'}
        error={account.state === 'failed' ? account.message : null}
        onRetry={() => void reload()}
        rows={2}
      >
        {status && !status.connected && (
          <form
            className="paydev-form"
            onSubmit={(event) => {
              event.preventDefault();
              connect();
            }}
          >
            <label className="paydev-field" htmlFor={keyId}>
              <span>API Key de TUU</span>
              <input
                id={keyId}
                type="password"
                autoComplete="off"
                spellCheck={false}
                value={apiKey}
                onChange={(event) => setApiKey(event.currentTarget.value)}
              />
            </label>
            <button type="submit" className="paydev-button paydev-button--primary" disabled={busy}>
              {connecting ? 'Conectando...' : 'Conectar TUU'}
            </button>
          </form>
        )}
        {status?.connected && (
          <>
            <div className="paydev-actions">
              <button type="button" className="paydev-button" disabled={busy} onClick={() => void reload()}>
                Refrescar maquinitas
              </button>
              <button type="button" className="paydev-button" disabled={busy} onClick={() => void disconnect()}>
                Desconectar
              </button>
            </div>
            <div className="paydev-assign">
              <h4>Maquinita por sucursal</h4>
              <p className="paydev-muted">
                Cada cobro sale por la maquinita de la sucursal que está vendiendo. Si una sucursal no tiene maquinita
                asignada, al cobrar con tarjeta verá un aviso para asignarla acá.
              </p>
              {devices.length === 0 ? (
                <p>
                  No hay maquinitas visibles todavía. Revisa que el equipo esté activado en el espacio Haulmer de este
                  comercio.
                </p>
              ) : (
                <ul className="paydev-branches">
                  {branches.map((branch) => {
                    const assigned = deviceOf(status, branch.id);
                    const known = devices.some((d) => d.serial_number === assigned?.device_serial);
                    return (
                      <li key={branch.id} className="paydev-branch">
                        <div>
                          <strong>{branch.name}</strong>
                          <span className="paydev-muted">
                            {assigned ? ` serial ${assigned.device_serial}` : ' sin maquinita asignada'}
                          </span>
                        </div>
                        <select
                          aria-label={`Maquinita de ${branch.name}`}
                          value={assigned?.device_serial ?? ''}
                          disabled={busy}
                          onChange={(event) => void assign(branch.id, event.currentTarget.value)}
                        >
                          <option value="">Sin maquinita</option>
                          {assigned && !known && (
                            <option value={assigned.device_serial}>
                              {assigned.device_label || `TUU ${assigned.device_serial}`}
                            </option>
                          )}
                          {devices.map((device) => (
                            <option key={device.serial_number} value={device.serial_number}>
                              {tuuDeviceLabel(device)}
                            </option>
                          ))}
                        </select>
                      </li>
                    );
                  })}
                </ul>
              )}
            </div>
          </>
        )}
      </LoadingPanel>
      <NoticeLine notice={notice} />
    </section>
  );
}
