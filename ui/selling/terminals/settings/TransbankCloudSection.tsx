// Transbank's cloud terminals: the agreement's credentials and the PAX terminal of each counter
// branch, named by the serial on its label.
import { useId, useState } from 'react';
import type { Branch } from '../../../core/api/auth';
import { LoadingPanel } from '../../../core/LoadingPanel';
import {
  assignTransbankC2cTerminal,
  connectTransbankC2c,
  disconnectTransbankC2c,
  getTransbankC2cStatus,
  unassignTransbankC2cTerminal,
} from '../api';
import { dropCoverageCache } from '../coverage';
import { canAssignSerial, commerceCodeDigits, isTestEnvironment, terminalOf } from './assignments';
import { TRANSBANK_CLOUD_PRODUCTION_URL, TRANSBANK_CLOUD_TEST_URL } from './config';
import { activateOnThisDevice, forgetIfActive } from './deviceChoice';
import { failureText } from './failureText';
import type { PageActions } from './pageActions';
import { type Notice, NoticeLine, Step } from './parts';
import { useCloudAccount } from './useCloudAccount';

// Transbank's cloud lists no terminals: the owner types each serial.
const noTerminals = async (): Promise<never[]> => [];

function SerialForm({
  branch,
  busy,
  onAssign,
}: {
  branch: Branch;
  busy: boolean;
  onAssign: (serial: string) => Promise<boolean>;
}) {
  const [serial, setSerial] = useState('');
  const ready = canAssignSerial(serial);
  return (
    <form
      className="paydev-inline-form"
      onSubmit={(event) => {
        event.preventDefault();
        if (!ready) return;
        void onAssign(serial.trim()).then((done) => done && setSerial(''));
      }}
    >
      <input
        type="text"
        aria-label={`N° de serie del PAX de ${branch.name}`}
        placeholder="N° de serie del PAX"
        autoComplete="off"
        value={serial}
        onChange={(event) => setSerial(event.currentTarget.value)}
      />
      <button type="submit" className="paydev-button" disabled={busy || !ready}>
        Asignar
      </button>
    </form>
  );
}

export function TransbankCloudSection({ page }: { page: PageActions }) {
  const { account, branches, reload, settle } = useCloudAccount(getTransbankC2cStatus, noTerminals);
  const keyId = useId();
  const codeId = useId();
  const urlId = useId();
  const [apiKey, setApiKey] = useState('');
  const [commerceCode, setCommerceCode] = useState('');
  const [baseUrl, setBaseUrl] = useState('');
  const [notice, setNotice] = useState<Notice>(null);
  const [busy, setBusy] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const status = account.state === 'ready' ? account.status : null;

  const run = async <T,>(work: () => Promise<T>): Promise<T> => {
    setBusy(true);
    try {
      return await work();
    } finally {
      setBusy(false);
    }
  };

  const connect = () => {
    if (apiKey.trim() === '' || commerceCode === '') {
      setNotice({
        kind: 'err',
        text: 'Ingresa la API Key (X-Client-Id) y el código de comercio que entregó Transbank.',
      });
      return;
    }
    setConnecting(true);
    void run(async () => {
      try {
        const answer = await connectTransbankC2c(apiKey.trim(), commerceCode, baseUrl.trim() || null);
        setApiKey('');
        setNotice({
          kind: 'ok',
          text: 'Transbank Cloud conectado. Ahora asigna el terminal (N° de serie) a cada sucursal.',
        });
        await settle(answer);
        page.statusChanged();
      } catch (error) {
        setNotice({ kind: 'err', text: `No se pudo conectar Transbank Cloud: ${failureText(error)}` });
      } finally {
        setConnecting(false);
      }
    });
  };

  const disconnect = () =>
    run(async () => {
      try {
        const answer = await disconnectTransbankC2c();
        setNotice(null);
        await forgetIfActive('transbank_c2c', page);
        await settle(answer);
        page.statusChanged();
      } catch (error) {
        setNotice({ kind: 'err', text: `No se pudo desconectar Transbank Cloud: ${failureText(error)}` });
      }
    });

  const change = (work: () => Promise<unknown>, after: () => Promise<Notice>) =>
    run(async () => {
      try {
        dropCoverageCache();
        const answer = await work();
        setNotice(await after());
        await settle(answer);
        page.statusChanged();
        return true;
      } catch (error) {
        setNotice({ kind: 'err', text: `No se pudo actualizar el terminal Transbank: ${failureText(error)}` });
        return false;
      }
    });

  const assign = (branchId: number, serial: string) =>
    change(
      () => assignTransbankC2cTerminal(branchId, serial),
      async () => {
        const failed = await activateOnThisDevice('transbank_c2c');
        page.deviceChose('transbank_c2c');
        await page.refreshCompany();
        page.refreshActive();
        return failed
          ? { kind: 'err', text: failed }
          : { kind: 'ok', text: 'Terminal asignado. Haz un cobro de prueba para validar el enlace con el equipo.' };
      },
    );

  const unassign = (branchId: number) =>
    change(
      () => unassignTransbankC2cTerminal(branchId),
      async () => ({ kind: 'ok', text: 'Terminal quitado de la sucursal.' }),
    );

  return (
    <section className="paydev-section" aria-labelledby="paydev-c2c-title">
      <h3 id="paydev-c2c-title">Conectar Transbank Cloud (C2C)</h3>
      <p className="paydev-muted">
        Ingresa las credenciales del convenio Cloud to Cloud y asigna el terminal PAX de cada sucursal por su N° de
        serie.
      </p>
      <ul className="paydev-steps">
        <Step lead="1. Consigue las credenciales">
          del portal de desarrolladores de Transbank: la API Key (X-Client-Id) suscrita a la API de POS Integrado y tu
          código de comercio.
        </Step>
        <Step lead="2. Ten a mano el N° de serie">
          del terminal PAX de cada local (aparece en la etiqueta del equipo). El terminal necesita su propia conexión a
          internet (WiFi o chip).
        </Step>
        <Step lead="3. Conecta y asigna">acá abajo, y valida con un cobro de prueba chico.</Step>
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
              <span>API Key (X-Client-Id)</span>
              <input
                id={keyId}
                type="password"
                autoComplete="off"
                spellCheck={false}
                value={apiKey}
                onChange={(event) => setApiKey(event.currentTarget.value)}
              />
            </label>
            <label className="paydev-field" htmlFor={codeId}>
              <span>Código de comercio (5970...)</span>
              <input
                id={codeId}
                type="text"
                inputMode="numeric"
                autoComplete="off"
                value={commerceCode}
                onChange={(event) => setCommerceCode(commerceCodeDigits(event.currentTarget.value))}
              />
            </label>
            <details className="paydev-advanced">
              <summary>Opciones avanzadas (ambiente de pruebas)</summary>
              <label className="paydev-field" htmlFor={urlId}>
                <span>Dirección de la API (vacía = producción)</span>
                <input
                  id={urlId}
                  type="url"
                  autoComplete="off"
                  placeholder={TRANSBANK_CLOUD_TEST_URL}
                  value={baseUrl}
                  onChange={(event) => setBaseUrl(event.currentTarget.value)}
                />
              </label>
            </details>
            <button type="submit" className="paydev-button paydev-button--primary" disabled={busy}>
              {connecting ? 'Conectando...' : 'Conectar Transbank Cloud'}
            </button>
          </form>
        )}
        {status?.connected && (
          <>
            <p>
              Comercio {status.commerce_code ?? '—'}
              {isTestEnvironment(status.base_url, TRANSBANK_CLOUD_PRODUCTION_URL) && (
                <span className="paydev-badge">Ambiente de pruebas</span>
              )}
            </p>
            <div className="paydev-actions">
              <button type="button" className="paydev-button" disabled={busy} onClick={() => void reload()}>
                Refrescar
              </button>
              <button type="button" className="paydev-button" disabled={busy} onClick={() => void disconnect()}>
                Desconectar
              </button>
            </div>
            <div className="paydev-assign">
              <h4>Terminal por sucursal</h4>
              <p className="paydev-muted">
                Cada cobro sale por el terminal de la sucursal que está vendiendo. Escribe el N° de serie del PAX de
                cada local (etiqueta del equipo) y asígnalo.
              </p>
              <ul className="paydev-branches">
                {branches.map((branch) => {
                  const assigned = terminalOf(status, branch.id);
                  return (
                    <li key={branch.id} className="paydev-branch">
                      <div>
                        <strong>{branch.name}</strong>
                        <span className="paydev-muted">
                          {assigned ? ` serie ${assigned.terminal_id}` : ' sin terminal asignado'}
                        </span>
                      </div>
                      {assigned ? (
                        <button
                          type="button"
                          className="paydev-button"
                          aria-label={`Quitar el terminal de ${branch.name}`}
                          disabled={busy}
                          onClick={() => void unassign(branch.id)}
                        >
                          Quitar
                        </button>
                      ) : (
                        <SerialForm branch={branch} busy={busy} onAssign={(serial) => assign(branch.id, serial)} />
                      )}
                    </li>
                  );
                })}
              </ul>
            </div>
          </>
        )}
      </LoadingPanel>
      <NoticeLine notice={notice} />
    </section>
  );
}
