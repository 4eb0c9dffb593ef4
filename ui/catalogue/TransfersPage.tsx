// "/inventario/traspasos": the transfers between branches, newest first as the service lists
// them, with the dialogs that make new ones.
import { Fragment, useCallback, useEffect, useState } from 'react';
import { formatDateTimeNumeric } from '../core/dates';
import { LoadingPanel } from '../core/LoadingPanel';
import { useToast } from '../core/Toast';
import { listStockBranches, listStockTransfers } from './api';
import { DistributionDialog } from './DistributionDialog';
import { TransferDialog } from './TransferDialog';
import { transferBadge, transferDoneText } from './transferToasts';
import type { StockBranch, StockTransfer } from './types';
import './inventory.css';

const TOO_FEW = 'Necesitas al menos 2 sucursales para hacer traspasos.';

export function TransfersPage() {
  const toast = useToast();
  const [data, setData] = useState<{ transfers: StockTransfer[]; branches: StockBranch[] } | null>(null);
  const [failed, setFailed] = useState(false);
  const [reloads, setReloads] = useState(0);
  const [open, setOpen] = useState<number | null>(null);
  const [dialog, setDialog] = useState<'transfer' | 'distribute' | null>(null);
  const reload = useCallback(() => setReloads((n) => n + 1), []);

  useEffect(() => {
    void reloads;
    let current = true;
    setFailed(false);
    Promise.all([listStockTransfers(), listStockBranches()]).then(
      ([transfers, branches]) => current && setData({ transfers, branches }),
      () => current && setFailed(true),
    );
    return () => {
      current = false;
    };
  }, [reloads]);

  const branches = data?.branches ?? [];
  const tooFew = data !== null && branches.length < 2;

  return (
    <div className="inv">
      <header className="inv__head">
        <div>
          <h1 className="inv__title">Traspasos entre sucursales</h1>
          <p className="inv-muted">Mueve productos físicos de una sucursal a otra. El stock se ajusta al confirmar.</p>
        </div>
        <div className="inv-row-buttons">
          <button
            type="button"
            className="inv-button"
            title="Manda lo que llegó a varios locales en una sola pasada"
            disabled={data === null || tooFew}
            onClick={() => setDialog('distribute')}
          >
            Repartir
          </button>
          <button
            type="button"
            className="inv-button inv-button--primary"
            title={tooFew ? TOO_FEW : undefined}
            disabled={data === null || tooFew}
            onClick={() => setDialog('transfer')}
          >
            Nuevo traspaso
          </button>
        </div>
      </header>
      {tooFew && (
        <p className="inv-notice">
          Necesitas al menos 2 sucursales para registrar traspasos. Crea otra sucursal en Configuración → Empresa.
        </p>
      )}
      {data === null ? (
        failed ? (
          <LoadingPanel loading={false} error="No se pudieron cargar los traspasos." onRetry={reload} />
        ) : (
          <p role="status" className="inv-muted">
            Cargando…
          </p>
        )
      ) : data.transfers.length === 0 ? (
        <p className="inv-empty">Sin traspasos registrados todavía.</p>
      ) : (
        <table className="inv-table">
          <thead>
            <tr>
              <th scope="col">Fecha</th>
              <th scope="col">Origen → Destino</th>
              <th scope="col">Items</th>
              <th scope="col">Hecho por</th>
              <th scope="col">Notas</th>
              <th scope="col">
                <span className="inv-sr-only">Detalle</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {data.transfers.map((transfer) => {
              const badge = transferBadge(transfer.status);
              const expanded = open === transfer.id;
              return (
                <Fragment key={transfer.id}>
                  <tr>
                    <td>{formatDateTimeNumeric(transfer.created_at)}</td>
                    <td>
                      {transfer.source_branch_name} → {transfer.dest_branch_name}
                      {badge && <span className="inv-pill inv-pill--low inv-badge">{badge}</span>}
                    </td>
                    <td>{String(transfer.total_items).replace('.', ',')}</td>
                    <td>{transfer.created_by_name ?? '—'}</td>
                    <td>{transfer.notes ?? '—'}</td>
                    <td>
                      <button
                        type="button"
                        className="inv-button inv-button--small"
                        aria-expanded={expanded}
                        aria-controls={`transfer-${transfer.id}`}
                        onClick={() => setOpen(expanded ? null : transfer.id)}
                      >
                        {expanded ? 'Ocultar' : 'Ver detalle'}
                      </button>
                    </td>
                  </tr>
                  {expanded && (
                    <tr id={`transfer-${transfer.id}`}>
                      <td colSpan={6}>
                        <table className="inv-table inv-table--inner">
                          <thead>
                            <tr>
                              <th scope="col">Producto</th>
                              <th scope="col">SKU</th>
                              <th scope="col">Cantidad</th>
                            </tr>
                          </thead>
                          <tbody>
                            {transfer.items.map((item) => (
                              <tr key={item.id}>
                                <td>{item.product_name}</td>
                                <td>{item.product_sku ?? '—'}</td>
                                <td>{String(item.quantity).replace('.', ',')}</td>
                              </tr>
                            ))}
                          </tbody>
                        </table>
                      </td>
                    </tr>
                  )}
                </Fragment>
              );
            })}
          </tbody>
        </table>
      )}
      {dialog === 'transfer' && (
        <TransferDialog
          branches={branches}
          onClose={() => setDialog(null)}
          onDone={(result) => {
            setDialog(null);
            toast.show(transferDoneText(result), 'ok');
            reload();
          }}
        />
      )}
      {dialog === 'distribute' && (
        <DistributionDialog
          branches={branches}
          onClose={() => setDialog(null)}
          onDone={(message) => {
            setDialog(null);
            toast.show(message, 'ok');
            reload();
          }}
        />
      )}
    </div>
  );
}
