// "Tus máquinas de tarjeta": which terminal each branch has and whether the cash close can ask it,
// apart from how the counter charges.
import { LoadingPanel } from '../../../core/LoadingPanel';
import type { CloudProviderId, PosMachine } from '../api';
import { closeCheckNote, machineLine } from './machineTexts';

export type MachinesState =
  { state: 'loading' } | { state: 'failed'; message: string } | { state: 'ready'; machines: PosMachine[] };

export const CLOUD_SECTIONS: ReadonlyArray<{ id: CloudProviderId; label: string }> = [
  { id: 'tuu', label: 'TUU' },
  { id: 'mercado_pago_point', label: 'Mercado Pago' },
  { id: 'transbank_c2c', label: 'Transbank Cloud' },
];

export function MachinesSection({
  machines,
  onRetry,
  shown,
  onToggle,
}: {
  machines: MachinesState;
  onRetry: () => void;
  /** The cloud sections on screen. */
  shown: ReadonlySet<CloudProviderId>;
  onToggle: (id: CloudProviderId) => void;
}) {
  const list = machines.state === 'ready' ? machines.machines : [];
  const note = closeCheckNote(list);
  return (
    <section className="paydev-section" aria-labelledby="paydev-machines-title">
      <h3 id="paydev-machines-title">Tus máquinas de tarjeta</h3>
      <p className="paydev-muted">
        Qué máquina hay en cada sucursal y si Quelmora puede consultarla para cuadrar la caja. Esto no depende de cómo
        cobres.
      </p>
      <LoadingPanel
        loading={machines.state === 'loading'}
        error={machines.state === 'failed' ? machines.message : null}
        onRetry={onRetry}
      >
        <ul className="paydev-machines">
          {list.map((machine) => (
            <li
              key={machine.branch_id}
              className={machine.can_query ? 'paydev-machine paydev-machine--queried' : 'paydev-machine'}
            >
              <strong>{machine.branch_name}</strong>
              <span>{machineLine(machine)}</span>
            </li>
          ))}
        </ul>
        <p>
          {note.before}
          <strong>{note.stressed}</strong>
          {note.after}
        </p>
      </LoadingPanel>
      <div className="paydev-actions">
        {CLOUD_SECTIONS.map(({ id, label }) => (
          <button
            key={id}
            type="button"
            className="paydev-button"
            aria-expanded={shown.has(id)}
            onClick={() => onToggle(id)}
          >
            {shown.has(id) ? `Ocultar ${label}` : `Configurar ${label}`}
          </button>
        ))}
      </div>
      <p className="paydev-muted">
        Conectar una cuenta acá sirve para que Quelmora pueda consultar la máquina. Cobrar automáticamente con ella se
        elige más abajo, aparte.
      </p>
    </section>
  );
}
