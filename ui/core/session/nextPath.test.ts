import { describe, expect, it } from 'vitest';
import { signInDestination } from './nextPath';

describe('destination after signing in', () => {
  it.each([
    ['?next=%2Fventas%3Fdesde%3D2026-05-01', undefined, '/ventas?desde=2026-05-01'],
    ['?next=/caja', '/vender', '/caja'],
    ['?next=%2F%2Fevil.example%2Fphish', undefined, '/hoy'],
    ['?next=//evil.example', undefined, '/hoy'],
    ['?next=https%3A%2F%2Fevil.example', undefined, '/hoy'],
    ['?next=ventas', undefined, '/hoy'],
    ['?next=%2F%5Cevil.example', undefined, '/hoy'],
    ['?next=%2F%09%2Fevil.example', undefined, '/hoy'],
    ['?next=%2F%0A%2Fevil.example', undefined, '/hoy'],
    ['?next=', undefined, '/hoy'],
    ['', undefined, '/hoy'],
    ['', '/inventario?q=arroz', '/inventario?q=arroz'],
    ['', '//evil.example', '/hoy'],
    ['', 42, '/hoy'],
  ])('search %j, came from %j → %s', (search, from, expected) => {
    expect(signInDestination(search, from)).toBe(expected);
  });
});
