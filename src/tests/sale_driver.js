// Drives the real interface in the host window the way a cashier would: signs in, puts products in
// the cart, charges them in cash and waits for the post-sale panel to print the ticket by itself.
// Runs after driver_kit.js, with `window.__DRIVER_PLAN__` ({ email, password, seller, products:
// [{ id, name }] }).
(() => {
  const plan = window.__DRIVER_PLAN__;

  async function openCounter() {
    (await waitFor('el enlace a Vender', () => document.querySelector('a[href="/vender"]'))).click();
    await waitFor('el catálogo del mostrador', () => document.querySelector('.sales-tile'));
  }

  async function addToCart(product) {
    type(await waitFor('la búsqueda de productos', () => fieldLabelled('Buscar productos')), product.name);
    (await waitFor(`el producto ${product.name}`, () => document.querySelector(`.sales-tile[data-product-id="${product.id}"]`))).click();
    const cart = () => document.querySelector('aside[aria-label="Carrito"]');
    await waitFor(`${product.name} en el carrito`, () => cart()?.querySelector(`li[data-product-id="${product.id}"]`));
  }

  // The sale is the cashier's own: she picks herself when the counter asks who serves.
  async function chooseSeller() {
    const select = fieldLabelled('Atiende');
    if (select && select.value === '') choose(select, plan.seller);
  }

  // Charges the cart in cash, handing over exactly the total; answers the total's text.
  async function chargeInCash() {
    const charge = await pressStarting('Cobrar ');
    const total = charge.slice('Cobrar '.length);
    const dialog = await waitFor('el diálogo de cobro', () => dialogWith('Confirmar cobro'));
    choose(await waitFor('el campo Método 1', () => fieldLabelled('Método 1', dialog)), 'Efectivo');
    type(await waitFor('el campo Monto 1', () => fieldLabelled('Monto 1', dialog)), total.replace(/\D/g, ''));
    await press('Confirmar cobro', dialog);
    await pressStarting('Efectivo recibido');
    return total;
  }

  // The post-sale panel's text once its automatic print says the ticket went out.
  async function awaitPrinting() {
    const panel = await waitFor('el panel "Venta cobrada"', () => dialogWith('Boleta interna'));
    await waitFor('el aviso "Ticket de venta impreso."', () => panel.isConnected && panel.textContent.includes('Ticket de venta impreso.'));
    return textOf(panel);
  }

  whenReady(async () => {
    if (sessionStorage.getItem('quelmora-driver.sold')) {
      await report('failed', { step: 'inicio', error: 'la página se volvió a cargar después de la venta' });
      return;
    }
    let total = '';
    let panel = '';
    await runSteps([
      ['ingreso', signIn],
      ['mostrador', openCounter],
      ...plan.products.map((product) => [`carrito: ${product.name}`, () => addToCart(product)]),
      ['quién atiende', chooseSeller],
      ['cobro en efectivo', async () => {
        total = await chargeInCash();
        sessionStorage.setItem('quelmora-driver.sold', total);
      }],
      ['impresión', async () => {
        panel = await awaitPrinting();
        await report('done', { total, panel });
        // The bytes are with the spooler by now: the window's work is done.
        await window.__QUELMORA__.invoke('process_exit', { code: 0 });
      }],
    ]);
  });
})();
