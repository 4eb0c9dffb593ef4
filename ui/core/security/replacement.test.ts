import { describe, expect, it } from 'vitest';
import { canRetire, isReplacementTest, nextReplacement, type Replacement, type ReplacementEvent } from './replacement';

function play(events: ReplacementEvent[], start: Replacement | null = null): Replacement | null {
  return events.reduce<Replacement | null>(nextReplacement, start);
}

describe('replacing a fingerprint credential', () => {
  it('retires the old one only after the new one passed a test in the same replacement', () => {
    let state = play([{ type: 'choose-old', id: 3 }]);
    expect(canRetire(state)).toBe(false);
    state = nextReplacement(state, { type: 'registered', id: 7 });
    expect(state).toEqual({ oldId: 3, newId: 7, proof: null });
    expect(canRetire(state)).toBe(false);
    expect(isReplacementTest(state, 7)).toBe(true);
    expect(isReplacementTest(state, 3)).toBe(false);
    state = nextReplacement(state, { type: 'tested', id: 7, ceremonyId: 'cer-7' });
    expect(canRetire(state)).toBe(true);
    expect(state).toEqual({ oldId: 3, newId: 7, proof: 'cer-7' });
  });

  it.each<[string, ReplacementEvent[]]>([
    ['no new credential yet', [{ type: 'choose-old', id: 3 }]],
    [
      'the test was of another credential',
      [
        { type: 'choose-old', id: 3 },
        { type: 'registered', id: 7 },
        { type: 'tested', id: 3, ceremonyId: 'cer-old' },
      ],
    ],
    [
      'the test came before this replacement began',
      [
        { type: 'tested', id: 7, ceremonyId: 'cer-early' },
        { type: 'choose-old', id: 3 },
        { type: 'use-as-new', id: 7 },
      ],
    ],
    [
      'another old credential was chosen after the test',
      [
        { type: 'choose-old', id: 3 },
        { type: 'registered', id: 7 },
        { type: 'tested', id: 7, ceremonyId: 'cer-7' },
        { type: 'choose-old', id: 4 },
        { type: 'use-as-new', id: 7 },
      ],
    ],
    [
      'a different new credential was chosen after the test',
      [
        { type: 'choose-old', id: 3 },
        { type: 'registered', id: 7 },
        { type: 'tested', id: 7, ceremonyId: 'cer-7' },
        { type: 'use-as-new', id: 8 },
      ],
    ],
    [
      'the retirement failed, which drops the proof',
      [
        { type: 'choose-old', id: 3 },
        { type: 'registered', id: 7 },
        { type: 'tested', id: 7, ceremonyId: 'cer-7' },
        { type: 'retire-failed' },
      ],
    ],
    [
      'the replacement was ended',
      [
        { type: 'choose-old', id: 3 },
        { type: 'registered', id: 7 },
        { type: 'tested', id: 7, ceremonyId: 'cer-7' },
        { type: 'finish' },
      ],
    ],
  ])('cannot retire when %s', (_case, events) => {
    expect(canRetire(play(events))).toBe(false);
  });

  it('does not take the old credential as its own replacement', () => {
    const state = play([
      { type: 'choose-old', id: 3 },
      { type: 'use-as-new', id: 3 },
    ]);
    expect(state).toEqual({ oldId: 3, newId: null, proof: null });
  });

  it('ignores steps of a replacement that is not running', () => {
    expect(play([{ type: 'registered', id: 7 }])).toBeNull();
    expect(play([{ type: 'tested', id: 7, ceremonyId: 'c' }])).toBeNull();
  });
});
