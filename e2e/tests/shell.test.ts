import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { signInWithPassword } from '../harness/sign-in';
import {
  DEMO_CASHIER as CASHIER,
  DEMO_OWNER as OWNER,
  DEMO_PASSWORD as PASSWORD,
  useServiceAndBrowser,
} from '../harness/suite';

const OWNER_ITEMS = [
  'Hoy',
  'Vender',
  'Caja',
  'Inventario',
  'Ventas',
  'Entregas',
  'Reponer',
  'Taller',
  'Reservas',
  'Compras',
  'Proveedores',
  'Clientes',
  'Reportes',
  'Salud del catálogo',
  'Alertas de mercado',
];
const CASHIER_ITEMS = [
  'Hoy',
  'Vender',
  'Caja',
  'Inventario',
  'Ventas',
  'Entregas',
  'Reponer',
  'Taller',
  'Reservas',
  'Clientes',
];

describe('the application shell against the local service', () => {
  const suite = useServiceAndBrowser();
  const device = async (): Promise<Page> => (await suite.device()).page;

  const sectionLabels = (page: Page) =>
    page.getByRole('navigation', { name: 'Secciones' }).getByRole('link').allInnerTexts();
  const footLinks = (page: Page) => page.getByRole('complementary', { name: 'Navegación' }).getByRole('link');

  it('the demo owner sees every owner item and switches branch', async () => {
    const page = await device();
    await signInWithPassword(page, suite.service.origin, OWNER, PASSWORD);
    await page.getByRole('navigation', { name: 'Secciones' }).getByRole('link', { name: 'Hoy' }).waitFor();
    expect((await sectionLabels(page)).map((label) => label.trim())).toEqual(OWNER_ITEMS);
    await expect(footLinks(page).filter({ hasText: 'Configuración' }).count()).resolves.toBe(1);
    await expect(footLinks(page).filter({ hasText: 'Soporte' }).count()).resolves.toBe(0);
    await expect(page.getByTestId('signed-in-user').innerText()).resolves.toContain('Daniela Ortiz');
    await expect(page.getByTestId('signed-in-user').innerText()).resolves.toContain('Administrador');

    // The demo shop sells at two counters; the warehouse is not a place to sell from.
    const current = page.getByTestId('current-branch');
    await expect(current.innerText()).resolves.toBe('Casa Matriz');
    await page.getByRole('button', { name: /Cambiar de sucursal/ }).click();
    const menu = page.getByRole('menu', { name: 'Sucursales' });
    await expect(menu.getByRole('menuitemradio').allInnerTexts()).resolves.toEqual(['Casa Matriz', 'Sucursal Centro']);
    await menu.getByRole('menuitemradio', { name: 'Sucursal Centro' }).click();
    await page.getByText('Viendo Sucursal Centro').waitFor();
    await expect(menu.isVisible()).resolves.toBe(false);
    await expect(current.innerText()).resolves.toBe('Sucursal Centro');

    // The choice holds across a reload, and the sales screen sells from it.
    await page.reload();
    await page.getByTestId('current-branch').waitFor();
    await expect(page.getByTestId('current-branch').innerText()).resolves.toBe('Sucursal Centro');
    await page.getByRole('link', { name: 'Nueva venta' }).click();
    await page.waitForURL('**/vender');
    const sellingFrom = page.getByRole('combobox', {
      name: 'Cambiar de sucursal',
    });
    await sellingFrom.waitFor();
    await expect(sellingFrom.evaluate((select: HTMLSelectElement) => select.selectedOptions[0]?.text)).resolves.toBe(
      'Sucursal Centro',
    );
  });

  it("the demo cashier sees the cashier's items and is kept to them", async () => {
    const page = await device();
    await signInWithPassword(page, suite.service.origin, CASHIER, PASSWORD);
    await page.getByRole('navigation', { name: 'Secciones' }).getByRole('link', { name: 'Hoy' }).waitFor();
    expect((await sectionLabels(page)).map((label) => label.trim())).toEqual(CASHIER_ITEMS);
    await expect(footLinks(page).filter({ hasText: 'Configuración' }).count()).resolves.toBe(0);
    await expect(page.getByTestId('signed-in-user').innerText()).resolves.toContain('Vendedor');

    // The branch card is not a switch for a cashier.
    await expect(page.getByRole('button', { name: /Cambiar de sucursal/ }).count()).resolves.toBe(0);
    await expect(page.getByTestId('branch-card').innerText()).resolves.toContain(
      'Solo el administrador puede cambiar de sucursal',
    );

    // Owner pages typed in the address bar lead back to the start page; the customers open.
    await page.goto(`${suite.service.origin}/reportes`);
    await page.waitForURL('**/hoy');
    await page.goto(`${suite.service.origin}/clientes`);
    await page.getByRole('heading', { name: 'Clientes' }).first().waitFor();
    expect(new URL(page.url()).pathname).toBe('/clientes');
  });

  it('a new company registered through /registro goes through /bienvenida to /hoy', async () => {
    const page = await device();
    await page.goto(`${suite.service.origin}/registro`);
    await page.getByLabel('Nombre de la empresa').fill('Almacén La Esquina');
    await page.getByLabel('RUT de la empresa').fill('76.086.428-5');
    await page.getByLabel('Nombre de la primera sucursal').fill('Local Providencia');
    await page.getByLabel('Tu nombre').fill('Elena Rivas');
    await page.getByLabel('Correo').fill('elena@laesquina.cl');
    await page.getByLabel('Contraseña').fill('Esquina2026!');
    await page.getByRole('checkbox').check();
    await page.getByRole('button', { name: 'Crear empresa' }).click();

    // Any page of the main layout leads a new owner to the welcome first.
    await page.waitForURL('**/bienvenida');
    await page.goto(`${suite.service.origin}/vender`);
    await page.waitForURL('**/bienvenida');

    await expect(page.getByLabel('Nombre de la empresa').inputValue()).resolves.toBe('Almacén La Esquina');
    await expect(page.getByLabel('RUT de la empresa').inputValue()).resolves.toBe('76.086.428-5');
    await page.getByLabel('Nombre de la empresa').fill('Almacén La Esquina SpA');
    await page.getByRole('button', { name: 'Continuar' }).click();
    await expect(page.getByLabel('Nombre de la sucursal').inputValue()).resolves.toBe('Local Providencia');
    await page.getByRole('button', { name: 'Empezar a usar Quelmora' }).click();
    await page.waitForURL('**/hoy');

    // What the service now holds, read with the page's own session.
    const me = await page.evaluate(async () => {
      const token = window.localStorage.getItem('quelmora.token');
      const response = await fetch('/api/auth/me', {
        headers: {
          Authorization: `Bearer ${token}`,
          'Content-Type': 'application/json',
        },
      });
      return response.json();
    });
    expect(me.company.name).toBe('Almacén La Esquina SpA');
    expect(me.company.onboarding_completed_at).toEqual(expect.any(String));
    expect(me.branches.map((branch: { name: string }) => branch.name)).toEqual(['Local Providencia']);

    // Done once, the welcome is behind: it leads to the start page.
    await page.goto(`${suite.service.origin}/bienvenida`);
    await page.waitForURL('**/hoy');
  });

  it('the profile page uploads a picture that the user box then shows', async () => {
    const page = await device();
    await signInWithPassword(page, suite.service.origin, CASHIER, PASSWORD);
    await page.getByTestId('signed-in-user').click();
    await page.waitForURL('**/mi-perfil');
    // The smallest valid PNG: one transparent pixel.
    const png = Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
      'base64',
    );
    await page.getByTestId('avatar-file').setInputFiles({ name: 'yo.png', mimeType: 'image/png', buffer: png });
    await page.getByText('Foto actualizada.').waitFor();
    const src = await page.getByRole('img', { name: 'Tu foto' }).getAttribute('src');
    expect(src).toMatch(/^\/media\/avatars\/[A-Za-z0-9_-]+\.png$/);
    const served = await fetch(`${suite.service.origin}${src}`);
    expect(served.status).toBe(200);
    expect(Buffer.from(await served.arrayBuffer()).equals(png)).toBe(true);
    await expect(page.getByTestId('signed-in-user').locator('img').getAttribute('src')).resolves.toBe(src);
  });
});
