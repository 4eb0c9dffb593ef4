import { describe, expect, it } from 'vitest';
import type { SecurityOverview } from '../api/screenLock';
import { checklistSteps, netReady, type StepState } from './checklist';

const NOTHING: SecurityOverview = { mobile_session: false, push_mobile: false, push_any: false, fingerprint_count: 0 };

type Case = [
  string,
  { recovery_email?: string | null; recovery_email_verified?: boolean | null },
  Partial<SecurityOverview>,
  [StepState, StepState, StepState, StepState],
  boolean,
];

describe('the checklist of the recovery net', () => {
  it.each<Case>([
    ['nothing set up', {}, {}, ['todo', 'todo', 'todo', 'todo'], false],
    ['a blank address counts as none', { recovery_email: '  ' }, {}, ['todo', 'todo', 'todo', 'todo'], false],
    [
      'an address saved, not confirmed',
      { recovery_email: 'ana@gmail.com', recovery_email_verified: false },
      {},
      ['partial', 'todo', 'todo', 'todo'],
      false,
    ],
    [
      'a confirmed address and a phone',
      { recovery_email: 'ana@gmail.com', recovery_email_verified: true },
      { mobile_session: true },
      ['done', 'done', 'todo', 'todo'],
      false,
    ],
    ['push on some other device', {}, { push_any: true }, ['todo', 'todo', 'partial', 'todo'], false],
    ['push on the phone', {}, { push_mobile: true, push_any: true }, ['todo', 'todo', 'done', 'todo'], false],
    ['a fingerprint alone', {}, { fingerprint_count: 2 }, ['todo', 'todo', 'todo', 'done'], false],
    [
      'the net without a fingerprint is ready',
      { recovery_email: 'ana@gmail.com', recovery_email_verified: true },
      { mobile_session: true, push_mobile: true },
      ['done', 'done', 'done', 'todo'],
      true,
    ],
    [
      'push elsewhere does not make the net ready',
      { recovery_email: 'ana@gmail.com', recovery_email_verified: true },
      { mobile_session: true, push_any: true, fingerprint_count: 1 },
      ['done', 'done', 'partial', 'done'],
      false,
    ],
  ])('%s', (_case, user, overview, states, ready) => {
    const steps = checklistSteps(user, { ...NOTHING, ...overview }, false);
    expect(steps.map((s) => s.state)).toEqual(states);
    expect(netReady(steps)).toBe(ready);
    // A step already done offers no button.
    for (const step of steps) if (step.state === 'done') expect(step.action).toBeNull();
  });

  it('names the steps and leads each open one to its section', () => {
    const steps = checklistSteps({}, NOTHING, false);
    expect(steps.map((s) => [s.title, s.optional, s.action?.label ?? null, s.action?.section ?? null])).toEqual([
      ['Correo de recuperación', false, 'Configurar correo', 'correo-recuperacion'],
      ['Sesión en tu celular', false, null, null],
      ['Notificaciones en tu celular', false, 'Ver notificaciones', 'notificaciones'],
      ['Huella / Face ID', true, 'Ver huella', 'huella'],
    ]);
  });

  it('sends the owner to the approval when it is on and no phone is left to approve', () => {
    const phone = checklistSteps({}, NOTHING, true).find((s) => s.key === 'phone');
    expect(phone?.action).toEqual({ label: 'Ir a la aprobación', section: 'aprobacion-login' });
    const connected = checklistSteps({}, { ...NOTHING, mobile_session: true }, true).find((s) => s.key === 'phone');
    expect(connected?.action).toBeNull();
  });
});
