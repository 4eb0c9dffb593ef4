// "Archivar sin stock": the owner's clean-up of the active products that have nothing in any
// branch. It looks at every branch, so it waits until none is hidden from the list.
import { useState } from 'react';
import { errorMessage } from '../core/session';
import { useToast } from '../core/Toast';
import { Dialog } from '../selling/Dialog';
import { applyDeactivateZeroStock, previewDeactivateZeroStock } from './api';
import type { ZeroStockPreview } from './types';

type Step = { kind: 'preview'; preview: ZeroStockPreview } | { kind: 'done'; affected: number };

const count = (n: number) => (n === 1 ? '1 producto' : `${n} productos`);

export function ZeroStockArchiveButton({
  branchesHidden,
  onArchived,
}: {
  branchesHidden: boolean;
  onArchived: () => void;
}) {
  const toast = useToast();
  const [running, setRunning] = useState(false);
  const [step, setStep] = useState<Step | null>(null);

  const check = async () => {
    setRunning(true);
    try {
      setStep({ kind: 'preview', preview: await previewDeactivateZeroStock() });
    } catch (failure) {
      toast.show(errorMessage(failure, 'Error al revisar el catálogo.'), 'err');
    } finally {
      setRunning(false);
    }
  };

  const apply = async () => {
    setRunning(true);
    try {
      const { affected } = await applyDeactivateZeroStock();
      onArchived();
      setStep({ kind: 'done', affected });
    } catch (failure) {
      setStep(null);
      toast.show(errorMessage(failure, 'Error al ocultar productos.'), 'err');
    } finally {
      setRunning(false);
    }
  };

  const close = () => setStep(null);
  let dialog = null;
  if (step?.kind === 'preview' && step.preview.affected === 0) {
    dialog = (
      <Dialog title="Archivar productos sin stock" onClose={close}>
        <p>Tu catálogo está limpio. No hay productos activos con stock cero en todas las sucursales.</p>
        <div className="sales-dialog__actions">
          <button type="button" className="inv-button inv-button--primary" onClick={close}>
            Entendido
          </button>
        </div>
      </Dialog>
    );
  } else if (step?.kind === 'preview') {
    const { affected, sample_names: samples } = step.preview;
    const rest = affected - samples.length;
    dialog = (
      <Dialog title="Archivar productos sin stock" onClose={close}>
        <p>
          Vamos a archivar {count(affected)} que tienen stock cero en todas las sucursales. Se marcan como inactivos —
          no se borran de la base de datos, así que si necesitas recuperar alguno después, lo encuentras en la pestaña
          "Archivados".
        </p>
        {samples.length > 0 && (
          <>
            <h3 className="inv-distribution__head">Ejemplos</h3>
            <ul>
              {samples.map((name) => (
                <li key={name}>{name}</li>
              ))}
            </ul>
            {rest > 0 && <p className="inv-muted">y {rest} más…</p>}
          </>
        )}
        <div className="sales-dialog__actions">
          <button type="button" className="inv-button" onClick={close} disabled={running}>
            Cancelar
          </button>
          <button
            type="button"
            className="inv-button inv-button--danger"
            onClick={() => void apply()}
            disabled={running}
          >
            {running ? 'Procesando…' : 'Sí, archivar'}
          </button>
        </div>
      </Dialog>
    );
  } else if (step?.kind === 'done') {
    dialog = (
      <Dialog title="Catálogo limpiado" onClose={close}>
        <p>
          {count(step.affected)} sin stock fueron archivados. Si necesitas recuperar alguno, ve a la pestaña
          "Archivados" y reactívalo desde su detalle.
        </p>
        <div className="sales-dialog__actions">
          <button type="button" className="inv-button inv-button--primary" onClick={close}>
            Listo
          </button>
        </div>
      </Dialog>
    );
  }

  return (
    <>
      <button
        type="button"
        className="inv-button"
        disabled={running || branchesHidden}
        title={
          branchesHidden
            ? 'Esta limpieza mira todas las sucursales, no solo las que tienes marcadas. Marca todas para usarla.'
            : 'Archivar productos cuyo stock total es cero en todas las sucursales'
        }
        onClick={() => void check()}
      >
        Archivar sin stock
      </button>
      {dialog}
    </>
  );
}
