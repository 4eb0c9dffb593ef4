// What the window drivers share: finding what a person sees, typing as React expects, signing in,
// and reporting each step to the test's proxy. The test puts this script before its driver, after
// `window.__DRIVER_PLAN__` (with at least `email` and `password`).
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

async function signIn() {
  if (localStorage.getItem('quelmora.token')) return;
  if (location.pathname !== '/login') {
    history.pushState(null, '', '/login');
    dispatchEvent(new PopStateEvent('popstate'));
  }
  const other = await waitFor('el formulario de ingreso', () => buttonNamed('Entrar con otra cuenta') ?? fieldLabelled('Correo'));
  if (other instanceof HTMLButtonElement) other.click();
  type(await waitFor('el campo Correo', () => fieldLabelled('Correo')), window.__DRIVER_PLAN__.email);
  type(await waitFor('el campo Contraseña', () => fieldLabelled('Contraseña')), window.__DRIVER_PLAN__.password);
  await press('Entrar');
  await waitFor('la sesión abierta', () => localStorage.getItem('quelmora.token') && location.pathname !== '/login');
}

// Runs the steps in order, reporting each; a failure reports the step, the error and the page.
async function runSteps(steps) {
  let step = 'inicio';
  try {
    for (const [name, action] of steps) {
      step = name;
      await report('step', { step: name, path: location.pathname });
      await action();
    }
  } catch (error) {
    await report('failed', { step, error: String(error?.message ?? error), path: location.pathname, page: document.body?.innerText.slice(0, 4000) });
  }
}

function whenReady(run) {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run, { once: true });
  else run();
}
