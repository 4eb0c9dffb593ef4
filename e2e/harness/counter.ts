import type { Locator, Page } from 'playwright-core';
import { signInWithPassword } from './sign-in';
import { DEMO_CASHIER, DEMO_PASSWORD } from './suite';

/** A product of the POS catalogue, as far as the tests read it. */
export interface Product {
  id: number;
  name: string;
  barcode: string | null;
  price: number;
  sale_mode: 'unit' | 'bulk';
  tracks_stock: boolean;
  stocks: Array<{ branch_id: number; quantity: number; reserved_quantity?: number }>;
}

/** What a branch may still sell of a product: its stock less what is reserved. */
export function freeStock(product: Product, branchId: number): number {
  const entry = product.stocks.find((stock) => stock.branch_id === branchId);
  return entry ? entry.quantity - (entry.reserved_quantity ?? 0) : 0;
}

/** "$12.990" → 12990. */
export function pesos(text: string): number {
  return Number(text.replace(/[^\d]/g, ''));
}

/** Signs the cashier in on `page` and opens the counter with its catalogue loaded. */
export async function openCounter(page: Page, origin: string, email = DEMO_CASHIER): Promise<Page> {
  await signInWithPassword(page, origin, email, DEMO_PASSWORD);
  await page.goto(`${origin}/vender`);
  await page.locator('.sales-tile').first().waitFor();
  return page;
}

export const cartPanel = (page: Page): Locator => page.getByRole('complementary', { name: 'Carrito' });

export const cartLine = (page: Page, productId: number): Locator =>
  cartPanel(page).locator(`li[data-product-id="${productId}"]`);

export const searchField = (page: Page): Locator =>
  page.getByRole('textbox', { name: 'Buscar productos', exact: true });
