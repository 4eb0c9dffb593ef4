// The inactivity times an owner can choose, shortest first; one minute is there to try the lock out.
export const LOCK_TIMEOUT_OPTIONS: ReadonlyArray<{ minutes: number; label: string }> = [
  { minutes: 1, label: '1 minuto (pruebas)' },
  { minutes: 5, label: '5 minutos' },
  { minutes: 10, label: '10 minutos' },
  { minutes: 15, label: '15 minutos (recomendado)' },
  { minutes: 30, label: '30 minutos' },
  { minutes: 60, label: '1 hora' },
  { minutes: 120, label: '2 horas' },
];

export const RECOMMENDED_TIMEOUT_MINUTES = 15;

/** The current timeout when it is one of the choices, else the recommended one. */
export function presetTimeout(current: number | null | undefined): number {
  return LOCK_TIMEOUT_OPTIONS.some((o) => o.minutes === current) ? (current as number) : RECOMMENDED_TIMEOUT_MINUTES;
}

/** The checks of the PIN form, in the order the owner should fix them; null when all pass. */
export function pinFormProblem(pin: string, confirmation: string, password: string): string | null {
  if (!/^\d{4,8}$/.test(pin)) return 'El PIN debe tener entre 4 y 8 dígitos numéricos.';
  if (pin !== confirmation) return 'El PIN y la confirmación no coinciden.';
  if (password === '') return 'Tienes que escribir tu contraseña actual.';
  return null;
}
