// Drives the cash screen in the host window the way a cashier closes her drawer: signs in, opens
// "Caja", counts the drawer as one total and closes it, then waits for the close ticket to print.
// Runs after driver_kit.js, with `window.__DRIVER_PLAN__` ({ email, password, counted }).
(() => {
  const plan = window.__DRIVER_PLAN__;
  const drawer = () => [...document.querySelectorAll('section, [role="region"]')].find((s) => shown(s) && textOf(s).startsWith('En el cajón'));

  async function openCashScreen() {
    (await waitFor('el enlace a Caja', () => document.querySelector('a[href="/caja"]'))).click();
    await waitFor('la caja abierta', () => drawer()?.textContent.includes('Abierta'));
  }

  async function closeDrawer() {
    await press('Cerrar caja', drawer());
    const dialog = await waitFor('el diálogo de cierre', () => dialogWith('¿Cuánto hay en el cajón?'));
    type(await waitFor('el total contado', () => fieldLabelled('¿Cuánto hay en el cajón?', dialog)), plan.counted);
    await press('Cerrar caja', dialog);
  }

  whenReady(() =>
    runSteps([
      ['ingreso', signIn],
      ['caja', openCashScreen],
      ['cierre', closeDrawer],
      ['impresión', async () => {
        await waitFor('el aviso "Cierre de caja impreso."', () => document.body.textContent.includes('Cierre de caja impreso.'));
        await report('done', { page: document.body.innerText.slice(0, 2000) });
        await window.__QUELMORA__.invoke('process_exit', { code: 0 });
      }],
    ]),
  );
})();
