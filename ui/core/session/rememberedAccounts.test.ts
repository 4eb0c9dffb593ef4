import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Company, User } from '../api/auth';
import { forgetAccount, readRememberedAccounts, rememberAccount } from './rememberedAccounts';

const KEY = 'quelmora.rememberedAccounts';
const company: Company = { name: 'Comercial Soto SpA', display_name: 'Almacén Soto' };
const user = (email: string, full_name: string | null = 'Ana Soto') =>
  ({ id: 1, email, full_name, role: 'owner', default_branch_id: null }) as User;

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('remembered accounts', () => {
  it('seven sign-ins keep the six most recent, newest first', () => {
    for (let i = 1; i <= 7; i++) rememberAccount(user(`cajera${i}@tienda.cl`, `Cajera ${i}`), company, 1000 + i);
    expect(readRememberedAccounts().map((a) => a.email)).toEqual([
      'cajera7@tienda.cl',
      'cajera6@tienda.cl',
      'cajera5@tienda.cl',
      'cajera4@tienda.cl',
      'cajera3@tienda.cl',
      'cajera2@tienda.cl',
    ]);
    expect(JSON.parse(localStorage.getItem(KEY) as string)).toHaveLength(6);
  });

  it('keeps one entry per address whatever its letter case, moved to the top', () => {
    rememberAccount(user('Ana@Tienda.cl'), company, 1);
    rememberAccount(user('pedro@tienda.cl', 'Pedro'), null, 2);
    rememberAccount(user('  ANA@tienda.CL '), company, 3);
    expect(readRememberedAccounts()).toEqual([
      { email: 'ana@tienda.cl', full_name: 'Ana Soto', company_name: 'Almacén Soto', last_login_at: 3 },
      { email: 'pedro@tienda.cl', full_name: 'Pedro', company_name: null, last_login_at: 2 },
    ]);
  });

  it('names an account without a name by its address and a company by its legal name', () => {
    rememberAccount(user('sin@nombre.cl', '  '), { name: 'Legal SpA', display_name: '  ' }, 5);
    expect(readRememberedAccounts()).toEqual([
      { email: 'sin@nombre.cl', full_name: 'sin@nombre.cl', company_name: 'Legal SpA', last_login_at: 5 },
    ]);
  });

  it.each([
    ['not JSON', '{roto'],
    ['not a list', '{"email":"a@b.cl"}'],
  ])('reads a stored value that is %s as an empty list', (_case, stored) => {
    localStorage.setItem(KEY, stored);
    expect(readRememberedAccounts()).toEqual([]);
  });

  it('ignores entries without a text address or name', () => {
    localStorage.setItem(
      KEY,
      JSON.stringify([
        { email: 'ok@b.cl', full_name: 'Ok', company_name: null, last_login_at: 9 },
        { email: 7, full_name: 'Número' },
        { email: 'sin-nombre@b.cl' },
        null,
      ]),
    );
    expect(readRememberedAccounts().map((a) => a.email)).toEqual(['ok@b.cl']);
  });

  it('forgets an account by its address in any case', () => {
    rememberAccount(user('ana@tienda.cl'), company, 1);
    rememberAccount(user('pedro@tienda.cl', 'Pedro'), company, 2);
    expect(forgetAccount('ANA@tienda.cl').map((a) => a.email)).toEqual(['pedro@tienda.cl']);
    expect(readRememberedAccounts().map((a) => a.email)).toEqual(['pedro@tienda.cl']);
  });

  it('signs in normally when the device refuses to store the list', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('lleno', 'QuotaExceededError');
    });
    expect(() => rememberAccount(user('ana@tienda.cl'), company, 1)).not.toThrow();
    expect(readRememberedAccounts()).toEqual([]);
  });
});
