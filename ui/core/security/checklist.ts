// The steps of the account's recovery net and how far each one is, from the signed-in user and the
// security overview. Only the first three make the net; the fingerprint is a comfort on top.
import type { User } from '../api/auth';
import type { SecurityOverview } from '../api/screenLock';
import type { SectionId } from './sectionTarget';

export type StepState = 'done' | 'partial' | 'todo';

export type StepKey = 'recovery' | 'phone' | 'notifications' | 'fingerprint';

export interface ChecklistStep {
  key: StepKey;
  title: string;
  state: StepState;
  optional: boolean;
  /** Where the step's button leads, with its label; none when the step offers no button. */
  action: { label: string; section: SectionId } | null;
}

type RecoveryFields = Pick<User, 'recovery_email' | 'recovery_email_verified'>;

export function recoveryState(user: RecoveryFields | null | undefined): StepState {
  if (user?.recovery_email_verified === true) return 'done';
  if (typeof user?.recovery_email === 'string' && user.recovery_email.trim() !== '') return 'partial';
  return 'todo';
}

export function checklistSteps(
  user: RecoveryFields | null | undefined,
  overview: SecurityOverview,
  loginApprovalOn: boolean,
): ChecklistStep[] {
  const notifications: StepState = overview.push_mobile ? 'done' : overview.push_any ? 'partial' : 'todo';
  const steps: ChecklistStep[] = [
    {
      key: 'recovery',
      title: 'Correo de recuperación',
      state: recoveryState(user),
      optional: false,
      action: { label: 'Configurar correo', section: 'correo-recuperacion' },
    },
    {
      key: 'phone',
      title: 'Sesión en tu celular',
      state: overview.mobile_session ? 'done' : 'todo',
      optional: false,
      // With the approval on and no phone, the way out goes through the approval's own section.
      action:
        loginApprovalOn && !overview.mobile_session
          ? { label: 'Ir a la aprobación', section: 'aprobacion-login' }
          : null,
    },
    {
      key: 'notifications',
      title: 'Notificaciones en tu celular',
      state: notifications,
      optional: false,
      action: { label: 'Ver notificaciones', section: 'notificaciones' },
    },
    {
      key: 'fingerprint',
      title: 'Huella / Face ID',
      state: overview.fingerprint_count > 0 ? 'done' : 'todo',
      optional: true,
      action: { label: 'Ver huella', section: 'huella' },
    },
  ];
  return steps.map((step) => (step.state === 'done' ? { ...step, action: null } : step));
}

/** The net is ready when every step but the optional one is done. */
export function netReady(steps: ChecklistStep[]): boolean {
  return steps.every((step) => step.optional || step.state === 'done');
}
