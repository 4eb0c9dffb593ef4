// "Nuevo traspaso": products moved from one branch to another in one go. The request keeps its
// idempotency key while the same transfer is retried, so a time-out never moves stock twice.
import { useId, useMemo, useState } from 'react';
import { useNavigate } from 'react-router';
import { IdempotencyKeeper } from '../core/idempotency';
import { errorMessage } from '../core/session';
import { Dialog } from '../selling/Dialog';
import { createStockTransfer } from './api';
import { ScanSearchField } from './ScanSearchField';
import { storedText } from './stockQuantity';
import {
  canConfirmTransfer,
  freeStock,
  initialTransferBranches,
  lineOverStock,
  lineReading,
  MAX_NOTES,
  newLine,
  productByCode,
  scanIntoTransfer,
  settleLineText,
  type TransferLine,
  transferBody,
  transferSuggestions,
  transferSummary,
} from './transferForm';
import type { Product, StockBranch } from './types';
import { useActiveCatalogue } from './useActiveCatalogue';

export function TransferDialog({
  branches,
  products: given,
  source: givenSource,
  product: givenProduct,
  onClose,
  onDone,
}: {
  branches: StockBranch[];
  /** The caller's products; the dialog loads the catalogue itself without them. */
  products?: Product[] | null;
  source?: number | null;
  product?: Product | null;
  onClose: () => void;
  onDone: (result: { id: number; total_items: number }) => void;
}) {
  const navigate = useNavigate();
  const [start] = useState(() => initialTransferBranches(branches, givenSource, givenProduct));
  const [source, setSource] = useState<number | null>(start.source);
  const [dest, setDest] = useState<number | null>(start.dest);
  const { products, loadFailed } = useActiveCatalogue(given);
  const [lines, setLines] = useState<TransferLine[]>(givenProduct ? [newLine(givenProduct)] : []);
  const [search, setSearch] = useState('');
  const [notice, setNotice] = useState<string | null>(null);
  const [notes, setNotes] = useState('');
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const keeper = useMemo(() => new IdempotencyKeeper(), []);
  const listId = useId();
  const notesId = useId();

  const branchName = (id: number | null) => branches.find((branch) => branch.id === id)?.name ?? '';
  const sourceName = branchName(source);
  const suggestions = transferSuggestions(products ?? [], search, lines, source);
  const state = { source, dest, lines, notes };
  const canConfirm = canConfirmTransfer(state) && !saving;

  const addScanned = (code: string) => {
    if (source === null) return;
    const step = scanIntoTransfer(lines, products ?? [], code, source, sourceName);
    setLines(step.lines);
    setNotice(step.message);
    setSearch('');
  };
  const pick = (product: Product) => {
    setLines((now) => [
      ...now,
      newLine(product, Math.min(product.sale_mode === 'bulk' ? 1000 : 1, freeStock(product, source))),
    ]);
    setNotice(null);
    setSearch('');
  };

  const confirm = async () => {
    if (!canConfirm) return;
    setSaving(true);
    setFailure(null);
    try {
      const result = await createStockTransfer(keeper.withKey(transferBody(state)));
      keeper.settle();
      onDone(result);
    } catch (error) {
      setFailure(errorMessage(error, 'Error al guardar el traspaso.'));
    } finally {
      setSaving(false);
    }
  };

  const branchSelect = (
    label: string,
    value: number | null,
    other: number | null,
    set: (id: number | null) => void,
  ) => (
    <label className="inv-field">
      <span>{label}</span>
      <select
        value={value ?? ''}
        onChange={(event) => set(event.target.value === '' ? null : Number(event.target.value))}
      >
        <option value="">Selecciona sucursal…</option>
        {branches.map((branch) => (
          <option key={branch.id} value={branch.id} disabled={branch.id === other}>
            {branch.name}
          </option>
        ))}
      </select>
    </label>
  );

  return (
    <Dialog title="Nuevo traspaso" onClose={onClose} className="inv-dialog--wide">
      <div className="inv-transfer__branches">
        {branchSelect('Desde', source, dest, setSource)}
        {branchSelect('Hacia', dest, source, setDest)}
      </div>

      <div className="inv-transfer__search">
        <span className="inv-field__label">Agregar productos</span>
        {products === null ? (
          <p className="inv-muted" role="status">
            {loadFailed ? 'No se pudo cargar el catálogo.' : 'Cargando catálogo…'}
          </p>
        ) : (
          <>
            <ScanSearchField
              label="Agregar productos"
              placeholder="Pistolear o buscar por SKU, nombre, código…"
              value={search}
              onChange={setSearch}
              controls={search.trim() !== '' ? listId : undefined}
              disabled={source === null}
              lookup={(code) => productByCode(products, code)}
              single={suggestions.length === 1 ? suggestions[0] : null}
              onPick={pick}
              onScan={(_product, code) => addScanned(code)}
              onMiss={(code) => {
                setNotice(`No se encontró producto con código "${code}".`);
                setSearch('');
              }}
            />
            {search.trim() !== '' && (
              <ul id={listId} className="inv-suggestions" aria-label="Sugerencias">
                {suggestions.length === 0 ? (
                  <li className="inv-muted">Sin coincidencias con stock en {sourceName}.</li>
                ) : (
                  suggestions.map((product) => (
                    <li key={product.id}>
                      <button type="button" className="inv-suggestion" onClick={() => pick(product)}>
                        <span className="inv-suggestion__name">{product.name}</span>
                        <span className="inv-muted">SKU {product.sku}</span>
                        <span className="inv-muted">
                          Disponible: {storedText(freeStock(product, source), product.sale_mode)}
                        </span>
                      </button>
                    </li>
                  ))
                )}
              </ul>
            )}
          </>
        )}
        <p role="status" className="inv-transfer__notice">
          {notice}
        </p>
      </div>

      {lines.length === 0 ? (
        <p className="inv-muted">Busca un producto arriba y agrégalo al traspaso.</p>
      ) : (
        <table className="inv-table inv-transfer__lines">
          <thead>
            <tr>
              <th scope="col">Producto</th>
              <th scope="col">Cant.</th>
              <th scope="col">Stock origen</th>
              <th scope="col">
                <span className="inv-sr-only">Quitar</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {lines.map((line, index) => {
              const stock = freeStock(line.product, source);
              const over = lineOverStock(line, source);
              const reading = lineReading(line);
              const problem = 'problem' in reading && /[.,]/.test(line.text) ? reading.problem : null;
              const bulk = line.product.sale_mode === 'bulk';
              const update = (text: string) =>
                setLines((now) => now.map((item, i) => (i === index ? { ...item, text } : item)));
              return (
                <tr key={line.product.id}>
                  <td>
                    <span className="inv-suggestion__name">{line.product.name}</span>
                    <br />
                    <span className="inv-muted">SKU {line.product.sku}</span>
                  </td>
                  <td>
                    <input
                      className={over || problem ? 'inv-qty inv-qty--over' : 'inv-qty'}
                      inputMode={bulk ? 'decimal' : 'numeric'}
                      aria-label={`Cantidad de ${line.product.name}`}
                      aria-invalid={over || problem !== null}
                      title={problem ?? undefined}
                      value={line.text}
                      onChange={(event) => update(event.target.value)}
                      onBlur={() =>
                        setLines((now) => now.map((item, i) => (i === index ? settleLineText(item) : item)))
                      }
                    />
                    {problem && <span className="inv-field-error">{problem}</span>}
                  </td>
                  <td>
                    {storedText(stock, line.product.sale_mode)}
                    {bulk ? ` ${line.product.sale_unit ?? ''}` : ''}
                  </td>
                  <td>
                    <button
                      type="button"
                      className="inv-button inv-button--small"
                      aria-label={`Quitar ${line.product.name}`}
                      onClick={() => setLines((now) => now.filter((_, i) => i !== index))}
                    >
                      Quitar
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}

      <label className="inv-field inv-field--block" htmlFor={notesId}>
        <span>Notas (opcional)</span>
      </label>
      <textarea
        id={notesId}
        className="inv-notes"
        maxLength={MAX_NOTES}
        placeholder="Ej: traslado para reposición de vitrina"
        value={notes}
        onChange={(event) => setNotes(event.target.value)}
      />

      {failure && (
        <p className="inv-error" role="alert">
          {failure}
        </p>
      )}
      <div className="inv-transfer__foot">
        <span>{transferSummary(lines)}</span>
        <button
          type="button"
          className="inv-button inv-button--link"
          onClick={() => {
            onClose();
            navigate('/inventario/traspasos');
          }}
        >
          Ver historial de traspasos
        </button>
        <div className="inv-row-buttons">
          <button type="button" className="inv-button" onClick={onClose}>
            Cancelar
          </button>
          <button
            type="button"
            className="inv-button inv-button--primary"
            disabled={!canConfirm}
            onClick={() => void confirm()}
          >
            {saving ? 'Guardando…' : 'Confirmar traspaso'}
          </button>
        </div>
      </div>
    </Dialog>
  );
}
