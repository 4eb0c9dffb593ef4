// The open session at a glance: what the drawer should hold, the sales split by payment method, and
// the cash moved by hand with its vouchers.
import { formatTime } from '../core/dates';
import { formatMoney } from '../core/money';
import type { CashMovement, CashSession, CashStats } from './api';
import { chargeCount, movementRow, movementsNet } from './sessionTexts';

const stat = (stats: Partial<CashStats> | null | undefined, field: keyof CashStats): number => {
  const value = stats?.[field];
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
};

export interface DrawerPanelProps {
  session: CashSession | null;
  /** Without a session: what the last close left, when known. */
  balance: number | null;
  onOpen: () => void;
  onClose: () => void;
  onMovement: () => void;
}

export function DrawerPanel({ session, balance, onOpen, onClose, onMovement }: DrawerPanelProps) {
  const stats = session?.stats;
  // Null when the service keeps a blind session's expected amount from this user.
  const expected = stats?.expected_amount;
  const amount = session ? (typeof expected === 'number' ? expected : null) : balance;
  const cashCount = stat(stats, 'cash_sales_count');
  return (
    <section className="cash-panel cash-drawer" aria-labelledby="cash-drawer-title">
      <div className="cash-panel__head">
        <h2 id="cash-drawer-title">En el cajón</h2>
        <span className={session ? 'cash-badge cash-badge--open' : 'cash-badge'}>
          {session ? 'Abierta' : 'Cerrada'}
        </span>
      </div>
      <p className="cash-amount cash-amount--big">{amount === null ? '—' : formatMoney(amount)}</p>
      {session ? (
        <>
          <p className="cash-drawer__parts">
            <span>Inicial {formatMoney(session.opening_amount ?? 0)}</span>
            <span>
              + efectivo {formatMoney(stat(stats, 'cash_sales_total'))}
              {cashCount > 0 ? ` (${cashCount})` : ''}
            </span>
            {stat(stats, 'deposits_total') > 0 && <span>+ entró {formatMoney(stat(stats, 'deposits_total'))}</span>}
            {stat(stats, 'withdrawals_total') > 0 && (
              <span>− salió {formatMoney(stat(stats, 'withdrawals_total'))}</span>
            )}
          </p>
          <p className="cash-muted">
            Turno desde {formatTime(session.opened_at)} · {session.opened_by_name?.trim() || '—'}
          </p>
          <div className="cash-panel__actions">
            <button type="button" className="cash-button cash-button--primary" onClick={onClose}>
              Cerrar caja
            </button>
            <button type="button" className="cash-button" onClick={onMovement}>
              Movimiento
            </button>
          </div>
        </>
      ) : (
        <>
          <p className="cash-muted">
            {balance === null
              ? 'Todavía no se ha abierto caja en esta sucursal.'
              : 'Lo que quedó al cerrar el último turno.'}
          </p>
          <div className="cash-panel__actions">
            <button type="button" className="cash-button cash-button--primary" onClick={onOpen}>
              Abrir caja
            </button>
          </div>
        </>
      )}
    </section>
  );
}

function Tile({
  label,
  amount,
  count,
  note,
  alert = false,
}: {
  label: string;
  amount: number;
  count: number;
  note: string | null;
  alert?: boolean;
}) {
  return (
    <div className="cash-tile">
      <p className="cash-tile__label">{label}</p>
      <p className="cash-amount">{formatMoney(amount)}</p>
      <p className="cash-muted">{chargeCount(count)}</p>
      {note && <p className={alert ? 'cash-tile__note cash-tile__note--alert' : 'cash-tile__note'}>{note}</p>}
    </div>
  );
}

export function SessionSales({ stats }: { stats: Partial<CashStats> | null | undefined }) {
  const cash = stat(stats, 'cash_sales_total');
  const card = stat(stats, 'card_sales_total');
  const transfer = stat(stats, 'transfer_sales_total');
  const unmatched = stat(stats, 'pos_unmatched_total');
  const empty = cash === 0 && card === 0 && transfer === 0 && unmatched === 0;
  let cardNote: string | null = null;
  if (unmatched > 0) cardNote = 'revisa la maquinita';
  else if (stat(stats, 'pos_charged_total') > 0) cardNote = 'cuadra con la maquinita';
  return (
    <section className="cash-panel" aria-labelledby="cash-sales-title">
      <h2 id="cash-sales-title">Ventas del turno</h2>
      {empty ? (
        <p className="cash-muted">
          Todavía no hay ventas en este turno. Cuando vendas, acá se separa el efectivo de la tarjeta y la
          transferencia.
        </p>
      ) : (
        <>
          <p className="cash-muted">
            Solo el efectivo entra al cuadre del cajón. Lo demás sirve para cuadrar con la maquinita y con el banco.
          </p>
          <div className="cash-tiles">
            <Tile
              label="Efectivo"
              amount={cash}
              count={stat(stats, 'cash_sales_count')}
              note={cash > 0 ? 'ya está en el cajón' : null}
            />
            <Tile
              label="Tarjeta"
              amount={card}
              count={stat(stats, 'card_sales_count')}
              note={cardNote}
              alert={unmatched > 0}
            />
            <Tile label="Transferencia" amount={transfer} count={stat(stats, 'transfer_sales_count')} note={null} />
          </div>
          <p className="cash-line">
            <span>Total del turno</span> <strong>{formatMoney(cash + card + transfer)}</strong>
          </p>
          {unmatched > 0 && (
            <div className="cash-note cash-note--warn" role="note">
              <p>
                <strong>Sin venta registrada</strong> {formatMoney(unmatched)}
              </p>
              <p>La maquinita cobró esto y no encontré la venta. Revísalo antes de cerrar el turno.</p>
            </div>
          )}
        </>
      )}
    </section>
  );
}

export interface SessionMovementsProps {
  movements: readonly CashMovement[];
  stats: Partial<CashStats> | null | undefined;
  printing: boolean;
  onPrint: (movement: CashMovement) => void;
}

export function SessionMovements({ movements, stats, printing, onPrint }: SessionMovementsProps) {
  if (movements.length === 0) return null;
  const deposits = stat(stats, 'deposits_total');
  const withdrawals = stat(stats, 'withdrawals_total');
  return (
    <section className="cash-panel" aria-labelledby="cash-movements-title">
      <h2 id="cash-movements-title">Movimientos del turno</h2>
      <p className="cash-muted">
        Entró {formatMoney(deposits)} · Salió {formatMoney(withdrawals)} → {movementsNet(deposits, withdrawals)}
      </p>
      <ul className="cash-movements">
        {movements.map((movement) => {
          const row = movementRow(movement);
          return (
            <li key={movement.id} className="cash-movement">
              <div>
                <p>
                  <strong>{row.verb}</strong> <span className="cash-amount">{row.amount}</span>
                  {row.place && <span> {row.place}</span>}
                  {row.reason && <span> {row.reason}</span>}
                </p>
                {row.detail && <p className="cash-muted">{row.detail}</p>}
              </div>
              <button type="button" className="cash-button" disabled={printing} onClick={() => onPrint(movement)}>
                {movement.kind === 'deposit' ? 'Imprimir voucher de ingreso' : 'Imprimir voucher de retiro'}
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
