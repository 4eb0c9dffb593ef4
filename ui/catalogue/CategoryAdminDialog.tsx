// "Administrar categorías": renaming (or merging) and deleting whole categories at once.
import { useCallback, useEffect, useState } from 'react';
import { LoadingPanel } from '../core/LoadingPanel';
import { errorMessage } from '../core/session';
import { useToast } from '../core/Toast';
import { Dialog } from '../selling/Dialog';
import { listCategoriesOverview, reassignCategory } from './api';
import type { CategoryOverviewRow } from './types';

const products = (n: number) => (n === 1 ? '1 producto' : `${n} productos`);

type Work = { kind: 'rename'; row: CategoryOverviewRow } | { kind: 'delete'; row: CategoryOverviewRow } | null;

export function CategoryAdminDialog({ onClose, onChanged }: { onClose: () => void; onChanged: () => void }) {
  const [rows, setRows] = useState<CategoryOverviewRow[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [work, setWork] = useState<Work>(null);

  const load = useCallback(() => {
    setFailure(null);
    listCategoriesOverview().then(setRows, (error: unknown) =>
      setFailure(errorMessage(error, 'No se pudieron cargar las categorías.')),
    );
  }, []);
  useEffect(load, [load]);

  const done = () => {
    setWork(null);
    load();
    onChanged();
  };

  return (
    <Dialog title="Administrar categorías" onClose={onClose} className="inv-dialog--wide">
      {work?.kind === 'rename' && rows && (
        <RenameCategory row={work.row} rows={rows} onCancel={() => setWork(null)} onDone={done} />
      )}
      {work?.kind === 'delete' && rows && (
        <DeleteCategory row={work.row} rows={rows} onCancel={() => setWork(null)} onDone={done} />
      )}
      {work === null && (
        <>
          <p>
            Renombra o elimina una categoría completa. Los cambios afectan a todos sus productos a la vez; las ventas ya
            registradas no se modifican.
          </p>
          <LoadingPanel loading={rows === null && failure === null} error={failure} onRetry={load}>
            {rows?.length === 0 ? (
              <p>Todavía no tienes categorías. Se crean al asignarlas a tus productos.</p>
            ) : (
              <ul className="inv-category-rows">
                {rows?.map((row) => (
                  <li key={row.name} className="inv-category-row">
                    <span>
                      <strong>{row.name}</strong>{' '}
                      <span className="inv-muted">
                        {products(row.product_count)}
                        {row.active_count < row.product_count &&
                          ` · ${row.active_count === 1 ? '1 activo' : `${row.active_count} activos`}`}
                      </span>
                    </span>
                    <span className="inv-row-buttons">
                      <button
                        type="button"
                        className="inv-button inv-button--small"
                        aria-label={`Renombrar ${row.name}`}
                        onClick={() => setWork({ kind: 'rename', row })}
                      >
                        Renombrar
                      </button>
                      <button
                        type="button"
                        className="inv-button inv-button--small"
                        aria-label={`Eliminar ${row.name}`}
                        onClick={() => setWork({ kind: 'delete', row })}
                      >
                        Eliminar
                      </button>
                    </span>
                  </li>
                ))}
              </ul>
            )}
          </LoadingPanel>
          <div className="sales-dialog__actions">
            <button type="button" className="inv-button" onClick={onClose}>
              Cerrar
            </button>
          </div>
        </>
      )}
    </Dialog>
  );
}

function RenameCategory({
  row,
  rows,
  onCancel,
  onDone,
}: {
  row: CategoryOverviewRow;
  rows: CategoryOverviewRow[];
  onCancel: () => void;
  onDone: () => void;
}) {
  const toast = useToast();
  const [name, setName] = useState(row.name);
  const [saving, setSaving] = useState(false);
  const next = name.trim();
  const merge = next !== row.name && rows.some((other) => other.name === next);
  const save = async () => {
    setSaving(true);
    try {
      const { products_affected: k } = await reassignCategory(row.name, next);
      toast.show(
        merge
          ? `Fusionada en "${next}" — ${k} producto(s) movidos.`
          : `Renombrada a "${next}" — ${k} producto(s) actualizados.`,
        'ok',
      );
      onDone();
    } catch (failure) {
      toast.show(errorMessage(failure, 'No se pudo aplicar el cambio.'), 'err');
    } finally {
      setSaving(false);
    }
  };
  return (
    <section>
      <h3>Renombrar la categoría</h3>
      <p>
        <strong>{row.name}</strong> ({products(row.product_count)})
      </p>
      <label className="inv-field">
        <span>Nuevo nombre</span>
        <input value={name} maxLength={120} onChange={(event) => setName(event.target.value)} />
      </label>
      {merge && (
        <p className="inv-notice">
          Ya existe una categoría llamada {next}. Se fusionarán: los productos de {row.name} pasarán a {next}.
        </p>
      )}
      <div className="sales-dialog__actions">
        <button type="button" className="inv-button" onClick={onCancel}>
          Cancelar
        </button>
        <button
          type="button"
          className="inv-button inv-button--primary"
          disabled={saving || next === '' || next === row.name}
          onClick={save}
        >
          {merge ? 'Fusionar' : 'Renombrar'}
        </button>
      </div>
    </section>
  );
}

function DeleteCategory({
  row,
  rows,
  onCancel,
  onDone,
}: {
  row: CategoryOverviewRow;
  rows: CategoryOverviewRow[];
  onCancel: () => void;
  onDone: () => void;
}) {
  const toast = useToast();
  const others = rows.filter((other) => other.name !== row.name);
  const [target, setTarget] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const remove = async () => {
    setSaving(true);
    try {
      const { products_affected: k } = await reassignCategory(row.name, target);
      toast.show(
        target
          ? `"${row.name}" eliminada — ${k} producto(s) movidos a "${target}".`
          : `"${row.name}" eliminada — ${k} producto(s) quedaron sin categoría.`,
        'ok',
      );
      onDone();
    } catch (failure) {
      toast.show(errorMessage(failure, 'No se pudo eliminar la categoría.'), 'err');
    } finally {
      setSaving(false);
    }
  };
  return (
    <section>
      <h3>Vas a eliminar la categoría</h3>
      <p>
        <strong>{row.name}</strong> que tiene {products(row.product_count)}.
      </p>
      <fieldset className="inv-fieldset">
        <legend>¿Qué hago con esos productos?</legend>
        <label className="inv-check">
          <input type="radio" name="category-target" checked={target === null} onChange={() => setTarget(null)} />
          Dejarlos sin categoría
        </label>
        {others.map((other) => (
          <label key={other.name} className="inv-check">
            <input
              type="radio"
              name="category-target"
              checked={target === other.name}
              onChange={() => setTarget(other.name)}
            />
            Moverlos a "{other.name}"
          </label>
        ))}
      </fieldset>
      <div className="sales-dialog__actions">
        <button type="button" className="inv-button" onClick={onCancel}>
          Cancelar
        </button>
        <button type="button" className="inv-button inv-button--danger" disabled={saving} onClick={remove}>
          Eliminar
        </button>
      </div>
    </section>
  );
}
