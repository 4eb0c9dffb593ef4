import { describe, expect, it } from 'vitest';
import { addCategory, categorySuggestions, makePrimary, removeCategory } from './categoryChoice';

const ALL = ['Anillos', 'Aros', 'Cadenas', 'Relojes', 'Oro 18k', 'Plata', 'Pulseras', 'Colgantes', 'Tobilleras'];

describe('choosing categories', () => {
  it('suggests up to eight, leaving out the chosen ones, matching without accents or case', () => {
    expect(categorySuggestions(ALL, [], '')).toHaveLength(8);
    expect(categorySuggestions(ALL, [{ name: 'Anillos', is_primary: true }], 'a')).toEqual([
      'Aros',
      'Cadenas',
      'Plata',
      'Pulseras',
      'Colgantes',
      'Tobilleras',
    ]);
    expect(categorySuggestions(['Lácteos'], [], 'LACT')).toEqual(['Lácteos']);
  });

  it('uses the existing spelling, adds nothing twice and makes the first one primary', () => {
    let chosen = addCategory([], '  anillos ', ALL);
    expect(chosen).toEqual([{ name: 'Anillos', is_primary: true }]);
    chosen = addCategory(chosen, 'ANILLOS', ALL);
    expect(chosen).toHaveLength(1);
    chosen = addCategory(chosen, 'Nueva línea', ALL);
    expect(chosen).toEqual([
      { name: 'Anillos', is_primary: true },
      { name: 'Nueva línea', is_primary: false },
    ]);
  });

  it('passes the star to the first remaining category when the primary one is removed', () => {
    const chosen = makePrimary(
      [
        { name: 'A', is_primary: true },
        { name: 'B', is_primary: false },
        { name: 'C', is_primary: false },
      ],
      'B',
    );
    expect(chosen.map((entry) => entry.is_primary)).toEqual([false, true, false]);
    expect(removeCategory(chosen, 'B')).toEqual([
      { name: 'A', is_primary: true },
      { name: 'C', is_primary: false },
    ]);
  });
});
