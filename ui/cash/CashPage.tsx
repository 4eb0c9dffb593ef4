// "/caja": the drawer of one branch. Opening, movements and the close happen here; the service
// computes every total, the screen shows them, gathers the declarations and sends them.
import { type ReactNode, useCallback, useEffect, useRef, useState } from 'react';
import type { User } from '../core/api/auth';
import { LoadingPanel } from '../core/LoadingPanel';
import { formatMoney } from '../core/money';
import { errorMessage, useSession } from '../core/session';
import { useToast } from '../core/Toast';
import { Dialog } from '../selling/Dialog';
import {
  type CashMovement,
  type CashSession,
  getCashSessionDetail,
  getCurrentCashSession,
  linkCashTerminalCharges,
  listCashSessions,
} from './api';
import { CloseDialog, type ClosedCash } from './CloseDialog';
import { MovementDialog } from './MovementDialog';
import { OpenDialog } from './OpenDialog';
import { ReviewBanner } from './ReviewBanner';
import { DrawerPanel, SessionMovements, SessionSales } from './SessionPanels';
import { cashFloat } from './settingsRules';
import { useCashPrinting } from './useCashPrinting';
import './cash.css';

export const LOAD_FAILED = 'Error cargando caja.';
const HISTORY_LIMIT = 365;

/** A cashier keeps to the branch they are assigned to; anyone else works where the session points. */
export function cashBranchId(user: User | null, selectedBranchId: number | null): number | null {
  if (!user) return null;
  if (user.role === 'cashier') return user.default_branch_id ?? null;
  return selectedBranchId;
}

export interface CashPanelContext {
  branchId: number;
  /** Grows after every load, so panels that depend on the drawer reload with it. */
  refreshCount: number;
  history: readonly CashSession[];
}

/**
 * What the safe and the closing history bring to this screen once they exist: the drawer's balance
 * without a session, a deposit proposed after a close, and their panels.
 */
export interface CashPageSeams {
  drawerBalance?: (branchId: number) => Promise<number | null>;
  suggestDeposit?: (counted: number, cashFloat: number) => Promise<number | null>;
  openSafeDeposit?: (amount: number) => void;
  renderPanels?: (context: CashPanelContext) => ReactNode;
}

interface Loaded {
  session: CashSession | null;
  history: CashSession[];
  balance: number | null;
}

type OpenDialogKind = 'open' | 'movement' | 'close' | null;

export function CashPage({ seams = {} }: { seams?: CashPageSeams }) {
  const { user, branches, selectedBranchId } = useSession();
  const toast = useToast();
  const branchId = cashBranchId(user, selectedBranchId);
  const branch = branches.find((candidate) => candidate.id === branchId);
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [refreshCount, setRefreshCount] = useState(0);
  const [dialog, setDialog] = useState<OpenDialogKind>(null);
  const [suggestion, setSuggestion] = useState<{ counted: number; suggested: number } | null>(null);
  const printing = useCashPrinting();
  const seamsRef = useRef(seams);
  seamsRef.current = seams;
  const currentBranch = useRef(branchId);
  currentBranch.current = branchId;

  const load = useCallback(
    async (target: number) => {
      try {
        const current = await getCurrentCashSession(target);
        const session = current ? await getCashSessionDetail(current.id) : null;
        const history = await listCashSessions(target, HISTORY_LIMIT);
        const balance = session ? null : ((await seamsRef.current.drawerBalance?.(target).catch(() => null)) ?? null);
        if (currentBranch.current !== target) return;
        setLoaded({ session, history, balance });
        setRefreshCount((count) => count + 1);
      } catch (failure) {
        // The last data stays on screen.
        if (currentBranch.current === target) {
          toast.show(errorMessage(failure, LOAD_FAILED), 'err');
          setLoaded((now) => now ?? { session: null, history: [], balance: null });
        }
      }
    },
    [toast],
  );

  useEffect(() => {
    setLoaded(null);
    setDialog(null);
    if (branchId !== null) void load(branchId);
  }, [branchId, load]);

  const reload = () => {
    if (branchId !== null) void load(branchId);
  };

  if (branchId === null) {
    return (
      <div className="cash">
        <header className="cash__head">
          <h1>Caja</h1>
        </header>
        <p className="cash-muted">Selecciona una sucursal en el panel izquierdo para gestionar su caja.</p>
      </div>
    );
  }

  const session = loaded?.session ?? null;
  const sharedAccount = user?.is_local_account === true;
  const movements: CashMovement[] = Array.isArray(session?.movements) ? (session?.movements ?? []) : [];

  const afterClose = async (closed: ClosedCash) => {
    setDialog(null);
    if (closed.check === 'ok') linkCashTerminalCharges(closed.sessionId).catch(() => undefined);
    reload();
    toast.show('Caja cerrada con cuadre.', 'ok');
    void printing.printCloseTicket(closed.sessionId);
    const suggested = await seamsRef.current.suggestDeposit?.(closed.counted, cashFloat(branch)).catch(() => null);
    if (typeof suggested === 'number' && suggested > 0) setSuggestion({ counted: closed.counted, suggested });
  };

  return (
    <div className="cash">
      <header className="cash__head">
        <h1>Caja</h1>
        <p className="cash-muted">Cuadre de efectivo · {branch?.name?.trim() || 'Tu sucursal'}</p>
      </header>
      {user?.role === 'owner' && <ReviewBanner />}
      {loaded === null ? (
        <div className="cash-grid">
          <LoadingPanel loading rows={3} />
          <LoadingPanel loading rows={4} />
        </div>
      ) : (
        <div className="cash-grid">
          <DrawerPanel
            session={session}
            balance={loaded.balance}
            onOpen={() => setDialog('open')}
            onClose={() => setDialog('close')}
            onMovement={() => setDialog('movement')}
          />
          {session && <SessionSales stats={session.stats} />}
          {session && (
            <SessionMovements
              movements={movements}
              stats={session.stats}
              printing={printing.printing}
              onPrint={(movement) => void printing.printMovementVoucher(session.id, movement.id)}
            />
          )}
          {seams.renderPanels?.({ branchId, refreshCount, history: loaded.history })}
        </div>
      )}

      {dialog === 'open' && (
        <OpenDialog
          branchId={branchId}
          onClose={() => setDialog(null)}
          onOpened={() => {
            setDialog(null);
            toast.show('Caja abierta.', 'ok');
            reload();
          }}
        />
      )}
      {dialog === 'movement' && session && (
        <MovementDialog
          sessionId={session.id}
          branchId={branchId}
          currentUserId={user?.id ?? null}
          sharedAccount={sharedAccount}
          onClose={() => setDialog(null)}
          onRecorded={(movementId) => {
            setDialog(null);
            reload();
            toast.show('Movimiento registrado. Imprimiendo voucher…', 'ok');
            if (movementId !== null) void printing.printMovementVoucher(session.id, movementId);
          }}
        />
      )}
      {dialog === 'close' && session && (
        <CloseDialog
          session={session}
          branchId={branchId}
          sharedAccount={sharedAccount}
          onClose={() => setDialog(null)}
          onClosed={(closed) => void afterClose(closed)}
        />
      )}
      {suggestion && (
        <Dialog
          title={`¿Guardamos ${formatMoney(suggestion.suggested)} en la caja fuerte?`}
          onClose={() => setSuggestion(null)}
        >
          <p>Quedaron {formatMoney(suggestion.counted)} en el cajón</p>
          <p>Quedarían {formatMoney(suggestion.counted - suggestion.suggested)} para dar vuelto mañana.</p>
          <div className="sales-dialog__actions">
            <button type="button" className="cash-button" onClick={() => setSuggestion(null)}>
              Ahora no
            </button>
            <button
              type="button"
              className="cash-button cash-button--primary"
              onClick={() => {
                const amount = suggestion.suggested;
                setSuggestion(null);
                seamsRef.current.openSafeDeposit?.(amount);
              }}
            >
              Guardar dinero
            </button>
          </div>
        </Dialog>
      )}
      {printing.chooser}
    </div>
  );
}
