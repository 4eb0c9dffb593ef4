// Drives the real interface in the host window the way a cashier would: signs in, puts products in
// the cart, charges them in cash and waits for the post-sale panel to print the ticket by itself.
// The test's proxy puts this script in the page's head, after `window.__SALE_PLAN__`
// ({ email, password, seller, products: [{ id, name }] }); every step is reported to the proxy.
(() => {
  const plan = window.__SALE_PLAN__;
  const LIMIT_MS = 30000;

  const report = (name, value) =>
    fetch('/__driver/report', { method: 'POST', body: JSON.stringify({ name, value }) }).catch(() => {});
  const pause = (ms) => new Promise((done) => setTimeout(done, ms));
  const shown = (element) => element.getClientRects().length > 0;
  const textOf = (element) => element.textContent.replace(/\s+/g, ' ').trim();

  // What `find` answers once it answers something, polling until the limit.
  async function waitFor(what, find, limit = LIMIT_MS) {
    const until = Date.now() + limit;
    while (Date.now() < until) {
      const found = find();
      if (found) return found;
      await pause(50);
    }
    throw new Error(`no apareció: ${what}`);
  }

  const within = (scope) => scope ?? document;
  const buttonNamed = (text, scope) =>
    [...within(scope).querySelectorAll('button')].find((b) => shown(b) && !b.disabled && textOf(b) === text);
  const buttonStarting = (text, scope) =>
    [...within(scope).querySelectorAll('button')].find((b) => shown(b) && !b.disabled && textOf(b).startsWith(text));

  async function press(text, scope) {
    (await waitFor(`el botón "${text}"`, () => buttonNamed(text, scope))).click();
  }

  // A button whose text carries an amount after a fixed start ("Cobrar $2.790"); answers its text.
  async function pressStarting(text, scope) {
    const button = await waitFor(`un botón "${text}…"`, () => buttonStarting(text, scope));
    const label = textOf(button);
    button.click();
    return label;
  }

  // The control of the label whose own text is `text`, or the control named `text` by aria-label.
  const fieldLabelled = (text, scope) => {
    for (const label of within(scope).querySelectorAll('label')) {
      const caption = label.querySelector('span') ?? label;
      if (textOf(caption) === text && label.control && shown(label.control)) return label.control;
    }
    return [...within(scope).querySelectorAll(`[aria-label="${CSS.escape(text)}"]`)].find(shown);
  };

  // React keeps its own copy of a field's value: set it through the element's native setter so
  // that React sees the event as typing.
  function type(field, value) {
    const prototype = Object.getPrototypeOf(field);
    Object.getOwnPropertyDescriptor(prototype, 'value').set.call(field, value);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }

  function choose(select, optionText) {
    const option = [...select.options].find((o) => textOf(o) === optionText);
    if (!option) throw new Error(`"${optionText}" no está entre las opciones: ${[...select.options].map(textOf)}`);
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, option.value);
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }

  const dialogWith = (text) =>
    [...document.querySelectorAll('[role="dialog"], dialog')].find((d) => shown(d) && d.textContent.includes(text));

  // --- the cashier's steps ------------------------------------------------------------------------

  async function signIn() {
    if (localStorage.getItem('quelmora.token')) return;
    if (location.pathname !== '/login') {
      history.pushState(null, '', '/login');
      dispatchEvent(new PopStateEvent('popstate'));
    }
    const other = await waitFor('el formulario de ingreso', () => buttonNamed('Entrar con otra cuenta') ?? fieldLabelled('Correo'));
    if (other instanceof HTMLButtonElement) other.click();
    type(await waitFor('el campo Correo', () => fieldLabelled('Correo')), plan.email);
    type(await waitFor('el campo Contraseña', () => fieldLabelled('Contraseña')), plan.password);
    await press('Entrar');
    await waitFor('la sesión abierta', () => localStorage.getItem('quelmora.token') && location.pathname !== '/login');
  }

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

  async function run() {
    let step = 'inicio';
    const at = async (name, action) => {
      step = name;
      await report('step', { step: name, path: location.pathname });
      return action();
    };
    try {
      if (sessionStorage.getItem('quelmora-driver.sold')) {
        await report('failed', { step, error: 'la página se volvió a cargar después de la venta' });
        return;
      }
      await at('ingreso', signIn);
      await at('mostrador', openCounter);
      for (const product of plan.products) await at(`carrito: ${product.name}`, () => addToCart(product));
      await at('quién atiende', chooseSeller);
      const total = await at('cobro en efectivo', chargeInCash);
      sessionStorage.setItem('quelmora-driver.sold', total);
      const panel = await at('impresión', awaitPrinting);
      await report('done', { total, panel });
      // The bytes are with the spooler by now: the window's work is done.
      await window.__QUELMORA__.invoke('process_exit', { code: 0 });
    } catch (error) {
      await report('failed', { step, error: String(error?.message ?? error), path: location.pathname, page: document.body?.innerText.slice(0, 4000) });
    }
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run, { once: true });
  else run();
})();
