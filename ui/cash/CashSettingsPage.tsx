// "/configuracion/caja": the few numbers that shape cash handling. Each field saves on its own when
// it loses the focus; there is no save button.
import { useEffect, useId, useState } from 'react';
import type { Branch } from '../core/api/auth';
import { listBranches, updateBranch, updateMyCompany } from '../core/api/companies';
import { formatMoney } from '../core/money';
import { PesoInput } from '../core/PesoInput';
import { errorMessage, useSession } from '../core/session';
import {
  cashFloat,
  companyNumber,
  floatEdit,
  safeAlertAmountChanges,
  safeAlertDaysChanges,
  toleranceChanges,
} from './settingsRules';
import './cash.css';

type Notice = { kind: 'ok' | 'err'; text: string } | null;

function NoticeLine({ notice }: { notice: Notice }) {
  // One message at a time: an error replaces the success text and the other way round.
  return (
    <p className={notice ? `cash-notice cash-notice--${notice.kind}` : 'cash-notice'} role="status">
      {notice?.text ?? ''}
    </p>
  );
}

function FloatRow({ branch, onSaved }: { branch: Branch; onSaved: (branch: Branch) => void }) {
  const stored = cashFloat(branch);
  const [value, setValue] = useState<number | null>(stored);
  const [notice, setNotice] = useState<Notice>(null);
  const [saving, setSaving] = useState(false);

  const leave = async () => {
    const edit = floatEdit(value, stored);
    if (edit.action !== 'save') {
      setValue(stored);
      if (edit.action === 'refuse') setNotice({ kind: 'err', text: edit.message });
      return;
    }
    setSaving(true);
    try {
      const updated = await updateBranch(branch.id, { cash_float_amount: edit.amount });
      onSaved(
        updated && typeof updated === 'object'
          ? { ...branch, ...updated }
          : { ...branch, cash_float_amount: edit.amount },
      );
      setNotice({ kind: 'ok', text: 'Fondo fijo guardado.' });
    } catch (failure) {
      setValue(stored);
      setNotice({ kind: 'err', text: errorMessage(failure, 'No se pudo guardar el fondo fijo.') });
    } finally {
      setSaving(false);
    }
  };

  return (
    <li className="cash-settings__branch">
      <div>
        <p className="cash-settings__branch-name">{branch.name}</p>
        <p className="cash-muted">Hoy: {formatMoney(stored)}</p>
      </div>
      <PesoInput
        label={`Fondo fijo de ${branch.name}`}
        hideLabel
        placeholder="Ej: 50.000"
        value={value}
        onChange={setValue}
        readOnly={saving}
        onBlur={() => void leave()}
      />
      <NoticeLine notice={notice} />
    </li>
  );
}

function FloatSection() {
  const [branches, setBranches] = useState<Branch[] | null>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let live = true;
    listBranches({ purpose: 'pos' }).then(
      (found) => live && setBranches(Array.isArray(found) ? found : []),
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <section className="cash-settings__section" aria-labelledby="cash-float-title">
      <h3 id="cash-float-title">Para vuelto, por sucursal</h3>
      <p className="cash-muted">
        Más o menos cuánta plata necesita cada local para dar vuelto. Es un aproximado, no un monto que haya que dejar
        exacto: sirve para que al guardar dinero en la caja fuerte el sistema proponga un monto redondo y deje el resto
        en el cajón.
      </p>
      {failed ? null : branches === null ? (
        <p role="status">Cargando sucursales…</p>
      ) : branches.length === 0 ? (
        <p>No hay sucursales que vendan en mostrador.</p>
      ) : (
        <ul className="cash-settings__branches">
          {branches.map((branch) => (
            <FloatRow
              key={branch.id}
              branch={branch}
              onSaved={(updated) => setBranches((now) => (now ?? []).map((b) => (b.id === updated.id ? updated : b)))}
            />
          ))}
        </ul>
      )}
      <p className="cash-muted">En $0 el sistema no propone montos y hay que escribirlos a mano cada vez.</p>
    </section>
  );
}

export function CashSettingsPage() {
  const { company, refresh } = useSession();
  const toleranceHint = useId();
  const safeHint = useId();
  const daysId = useId();
  const daysHint = useId();
  const blindHint = useId();
  const storedTolerance = companyNumber(company, 'cash_tolerance_amount');
  const storedSafe = companyNumber(company, 'cash_safe_alert_amount');
  const storedDays = companyNumber(company, 'cash_safe_alert_days');
  const blind = company?.cash_blind_close === true;
  const [tolerance, setTolerance] = useState<number | null>(storedTolerance);
  const [safeAmount, setSafeAmount] = useState<number | null>(storedSafe);
  const [days, setDays] = useState(String(storedDays));
  const [saving, setSaving] = useState(false);
  const [notice, setNotice] = useState<Notice>(null);

  // What is stored changed (a save here, a refresh of the session): the fields follow it.
  useEffect(() => setTolerance(storedTolerance), [storedTolerance]);
  useEffect(() => setSafeAmount(storedSafe), [storedSafe]);
  useEffect(() => setDays(String(storedDays)), [storedDays]);

  const save = async (changes: Record<string, unknown> | null, undo: () => void) => {
    if (!changes) {
      undo();
      return;
    }
    setSaving(true);
    try {
      await updateMyCompany(changes);
      await refresh();
      setNotice({ kind: 'ok', text: 'Configuración guardada.' });
    } catch (failure) {
      undo();
      setNotice({ kind: 'err', text: errorMessage(failure, 'No se pudo guardar.') });
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="cash-settings">
      <header>
        <h2>Caja</h2>
        <p className="cash-muted">
          Cuánta plata queda en cada cajón al cerrar y cuándo el sistema te avisa de una diferencia.
        </p>
      </header>

      <FloatSection />

      <section className="cash-settings__section" aria-labelledby="cash-alerts-title">
        <h3 id="cash-alerts-title">Cuándo avisarte</h3>
        <PesoInput
          label="Hasta cuánto se considera cuadrada"
          aria-describedby={toleranceHint}
          value={tolerance}
          onChange={setTolerance}
          readOnly={saving}
          onBlur={() =>
            void save(tolerance === null ? null : toleranceChanges(tolerance, company), () =>
              setTolerance(storedTolerance),
            )
          }
        />
        <p id={toleranceHint} className="cash-muted">
          El ruido normal del vuelto. Bajo este monto el cierre no pide motivo, no llega aviso y no cuenta como
          descuadre en el histórico. Conviene que sea bajo: $4.900 todos los días son casi $150.000 al mes saliendo sin
          explicación.
        </p>
        <PesoInput
          label="Dinero juntado en la caja fuerte"
          aria-describedby={safeHint}
          value={safeAmount}
          onChange={setSafeAmount}
          readOnly={saving}
          onBlur={() => void save(safeAlertAmountChanges(safeAmount, company), () => setSafeAmount(storedSafe))}
        />
        <p id={safeHint} className="cash-muted">
          Si la caja fuerte supera este monto y además pasan los días de abajo sin llevar nada al banco, te llega un
          aviso al celular. Efectivo quieto es plata expuesta a robo y a pérdida. En $0 se desactiva.
        </p>
        <label className="cash-field" htmlFor={daysId}>
          <span>Días sin llevar nada al banco</span>
          <input
            id={daysId}
            type="number"
            min={1}
            max={365}
            step={1}
            aria-describedby={daysHint}
            value={days}
            readOnly={saving}
            onChange={(event) => setDays(event.currentTarget.value)}
            onBlur={() => void save(safeAlertDaysChanges(days, company), () => setDays(String(storedDays)))}
          />
        </label>
        <p id={daysHint} className="cash-muted">
          Cuánto puede pasar sin que salga dinero de la caja fuerte al banco antes de avisarte. Si nunca se ha
          depositado, se cuenta desde que entró el primer dinero.
        </p>
      </section>

      <section className="cash-settings__section" aria-labelledby="cash-blind-title">
        <h3 id="cash-blind-title">Contar sin ver el esperado</h3>
        <label className="cash-check">
          <input
            type="checkbox"
            role="switch"
            checked={blind}
            aria-checked={blind}
            aria-describedby={blindHint}
            disabled={saving}
            onChange={() => void save({ cash_blind_close: !blind }, () => undefined)}
          />
          <span>Contar sin ver el esperado</span>
        </label>
        <div id={blindHint}>
          <p className="cash-muted">
            Con esto encendido, al cerrar no se ve cuánto debería haber hasta después de escribir lo contado. Sirve para
            que el conteo signifique algo: si el número está a la vista, se puede copiar sin contar.
          </p>
          <p className="cash-muted">
            Viene apagado. En un negocio familiar puede leerse como desconfianza, así que la decisión es tuya.
          </p>
        </div>
      </section>

      <NoticeLine notice={notice} />
    </div>
  );
}
