// Who has which terminal: the cloud statuses' assignments per branch, and the few rules of the
// assignment forms.
import type { BranchDevice, BranchTerminal, CloudStatus, TuuDevice } from '../api';

/** A PAX serial shorter than this is a typing slip, not a terminal. */
export const MIN_SERIAL_LENGTH = 3;

export function canAssignSerial(serial: string): boolean {
  return serial.trim().length >= MIN_SERIAL_LENGTH;
}

export function terminalOf(status: CloudStatus | null, branchId: number): BranchTerminal | null {
  return status?.branch_terminals?.find((t) => t.branch_id === branchId) ?? null;
}

export function deviceOf(status: CloudStatus | null, branchId: number): BranchDevice | null {
  return status?.branch_devices?.find((d) => d.branch_id === branchId) ?? null;
}

export function tuuDeviceLabel(device: TuuDevice): string {
  return device.label || `TUU ${device.serial_number}`;
}

/** "Ambiente de pruebas" shows for any address other than the production one. */
export function isTestEnvironment(baseUrl: string | null | undefined, productionUrl: string): boolean {
  if (!baseUrl || baseUrl.trim() === '') return false;
  const plain = (url: string) => url.trim().replace(/\/+$/, '').toLowerCase();
  return plain(baseUrl) !== plain(productionUrl);
}

/** Keeps the digits of a typed commerce code. */
export function commerceCodeDigits(typed: string): string {
  return typed.replace(/\D/g, '');
}
