// Who took, keeps or counted the cash: one of the branch's people, or a name typed for someone who
// does not use the system. With nobody to list (or the list failing) it is a plain text field.
import { useEffect, useId, useState } from 'react';
import { listSellersForBranch, type Seller } from '../core/api/users';
import type { PersonChoice } from './movementBody';

export const NOBODY: PersonChoice = { name: null, userId: null };

const OTHER = 'other';
const byName = new Intl.Collator('es', { sensitivity: 'base' });

export interface Person {
  id: number;
  name: string;
}

/** The branch's people with a name, sorted as a Spanish reader expects (accents and case aside). */
export function sortedPeople(sellers: readonly Seller[]): Person[] {
  return sellers
    .map((seller) => ({ id: seller.id, name: seller.full_name?.trim() ?? '' }))
    .filter((person) => person.name !== '')
    .sort((a, b) => byName.compare(a.name, b.name));
}

export interface PersonPickerProps {
  branchId: number;
  label: string;
  value: PersonChoice;
  onChange: (choice: PersonChoice) => void;
  /** Chooses this user when listed and nobody was chosen yet. */
  preferUserId?: number | null;
}

export function PersonPicker({ branchId, label, value, onChange, preferUserId = null }: PersonPickerProps) {
  const fieldId = useId();
  const otherId = useId();
  const [people, setPeople] = useState<Person[] | null>(null);
  const [selection, setSelection] = useState('');
  const [typed, setTyped] = useState('');

  useEffect(() => {
    let live = true;
    listSellersForBranch(branchId).then(
      (sellers) => live && setPeople(sortedPeople(sellers)),
      () => live && setPeople([]),
    );
    return () => {
      live = false;
    };
  }, [branchId]);

  // biome-ignore lint/correctness/useExhaustiveDependencies: once the people are in, and only then
  useEffect(() => {
    if (!people || selection !== '' || value.name || preferUserId === null) return;
    const me = people.find((person) => person.id === preferUserId);
    if (!me) return;
    setSelection(String(me.id));
    onChange({ name: me.name, userId: me.id });
  }, [people]);

  if (people === null) {
    return (
      <label className="cash-field" htmlFor={fieldId}>
        <span>{label}</span>
        <select id={fieldId} disabled>
          <option>Cargando…</option>
        </select>
      </label>
    );
  }

  if (people.length === 0) {
    return (
      <label className="cash-field" htmlFor={fieldId}>
        <span>{label}</span>
        <input
          id={fieldId}
          value={value.name ?? ''}
          placeholder="Ej: Verezu"
          onChange={(event) => onChange({ name: event.currentTarget.value, userId: null })}
        />
      </label>
    );
  }

  return (
    <div className="cash-person">
      <label className="cash-field" htmlFor={fieldId}>
        <span>{label}</span>
        <select
          id={fieldId}
          value={selection}
          onChange={(event) => {
            const next = event.currentTarget.value;
            setSelection(next);
            if (next === OTHER) onChange({ name: typed, userId: null });
            else {
              const person = people.find((p) => String(p.id) === next);
              onChange(person ? { name: person.name, userId: person.id } : { name: null, userId: null });
            }
          }}
        >
          <option value="">Selecciona a la persona…</option>
          {people.map((person) => (
            <option key={person.id} value={String(person.id)}>
              {person.name}
            </option>
          ))}
          <option value={OTHER}>Otra persona…</option>
        </select>
      </label>
      {selection === OTHER && (
        <label className="cash-field" htmlFor={otherId}>
          <span>Nombre de quien no usa el sistema</span>
          <input
            id={otherId}
            value={typed}
            onChange={(event) => {
              setTyped(event.currentTarget.value);
              onChange({ name: event.currentTarget.value, userId: null });
            }}
          />
        </label>
      )}
    </div>
  );
}
