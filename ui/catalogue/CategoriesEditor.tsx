// "Categorías" of the product form: a search-or-create field over the shop's categories.
import { useId, useState } from 'react';
import { addCategory, categorySuggestions, existingCategory, makePrimary, removeCategory } from './categoryChoice';
import type { CategoryEntry } from './types';

export function CategoriesEditor({
  value,
  onChange,
  known,
}: {
  value: CategoryEntry[];
  onChange: (categories: CategoryEntry[]) => void;
  known: string[];
}) {
  const inputId = useId();
  const listId = useId();
  const [typed, setTyped] = useState('');
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const suggestions = categorySuggestions(known, value, typed);
  const offerNew = typed.trim() !== '' && existingCategory(known, typed) === undefined;
  const options = [
    ...suggestions.map((name) => ({ name, label: name })),
    ...(offerNew ? [{ name: typed.trim(), label: `Crear nueva: "${typed.trim()}"` }] : []),
  ];
  const shown = open && options.length > 0;

  const add = (text: string) => {
    onChange(addCategory(value, text, known));
    setTyped('');
    setHighlight(0);
  };

  return (
    <div className="cat-editor">
      <label htmlFor={inputId}>Categorías</label>
      {value.length > 0 && (
        <ul className="inv-chips">
          {value.map((entry) => (
            <li key={entry.name} className={entry.is_primary ? 'inv-chip inv-chip--primary' : 'inv-chip'}>
              <button
                type="button"
                className="cat-editor__star"
                aria-label={
                  entry.is_primary ? `${entry.name}: Categoría principal` : `${entry.name}: Marcar como principal`
                }
                title={entry.is_primary ? 'Categoría principal' : 'Marcar como principal'}
                aria-pressed={entry.is_primary}
                onClick={() => onChange(makePrimary(value, entry.name))}
              >
                {entry.is_primary ? '★' : '☆'}
              </button>
              {entry.name}
              <button
                type="button"
                className="cat-editor__remove"
                aria-label={`Quitar ${entry.name}`}
                onClick={() => onChange(removeCategory(value, entry.name))}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      <input
        id={inputId}
        aria-controls={shown ? listId : undefined}
        autoComplete="off"
        placeholder="Buscar o crear (ej: Anillos, Oro 18k)"
        value={typed}
        onChange={(event) => {
          setTyped(event.target.value);
          setOpen(true);
          setHighlight(0);
        }}
        onFocus={() => setOpen(true)}
        onBlur={() => setOpen(false)}
        onKeyDown={(event) => {
          if (event.key === 'ArrowDown') {
            event.preventDefault();
            setOpen(true);
            setHighlight((n) => Math.min(n + 1, options.length - 1));
          } else if (event.key === 'ArrowUp') {
            event.preventDefault();
            setHighlight((n) => Math.max(n - 1, 0));
          } else if (event.key === 'Enter') {
            event.preventDefault();
            const chosen = shown ? options[highlight] : undefined;
            add(chosen ? chosen.name : typed);
          } else if (event.key === 'Escape' && shown) {
            event.preventDefault();
            event.stopPropagation();
            setOpen(false);
          }
        }}
      />
      {shown && (
        <div className="cat-editor__list">
          {typed.trim() === '' && <p className="cat-editor__heading">Tus categorías</p>}
          <ul id={listId} aria-label="Categorías sugeridas">
            {options.map((option, index) => (
              <li key={option.label}>
                <button
                  type="button"
                  tabIndex={-1}
                  aria-current={index === highlight ? 'true' : undefined}
                  className={index === highlight ? 'cat-editor__option cat-editor__option--on' : 'cat-editor__option'}
                  // Chosen before the field loses focus, which closes the list.
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => add(option.name)}
                >
                  {option.label}
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
      <p className="inv-muted">Una puede ser principal (★) — define margen, comisión y reportes.</p>
    </div>
  );
}
