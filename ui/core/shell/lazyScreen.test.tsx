import { act, render, screen, within } from '@testing-library/react';
import { Suspense } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { withAuthService } from '../auth/test-render';
import { lazyScreen, preloadScreens } from './lazyScreen';
import { renderShell, SHOP_OWNER } from './test-support';

// The counter and the printing settings stand in for any screen still on its way: each waits for
// its gate to open, as a screen waits for its file.
const gates = vi.hoisted(() => {
  const gate = () => {
    let open = () => {};
    const opened = new Promise<void>((resolve) => {
      open = resolve;
    });
    return { opened, open };
  };
  return { selling: gate(), printing: gate() };
});

vi.mock('../../selling/screens', async () => {
  const { use: wait } = await import('react');
  return {
    SalesPage: () => {
      wait(gates.selling.opened);
      return <h1>Mostrador listo</h1>;
    },
  };
});
vi.mock('../../printing/screens', async () => {
  const { use: wait } = await import('react');
  return {
    PrintingSettingsPage: () => {
      wait(gates.printing.opened);
      return <h2>Impresión lista</h2>;
    },
  };
});

const t = withAuthService();

function ArrivedPage() {
  return <p>la pantalla</p>;
}

function OtherPage() {
  return <p>otra pantalla</p>;
}

describe('screens that arrive later', () => {
  it('are fetched on first show, with the fallback meanwhile', async () => {
    let arrive: (screens: { Page: () => React.JSX.Element }) => void = () => {};
    const load = vi.fn(
      () =>
        new Promise<{ Page: () => React.JSX.Element }>((resolve) => {
          arrive = resolve;
        }),
    );
    const Page = lazyScreen(load, 'Page');
    expect(load).not.toHaveBeenCalled();

    render(
      <Suspense fallback={<p>esperando</p>}>
        <Page />
      </Suspense>,
    );
    expect(screen.getByText('esperando')).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(1);

    await act(async () => arrive({ Page: ArrivedPage }));
    expect(screen.getByText('la pantalla')).toBeInTheDocument();
    expect(screen.queryByText('esperando')).toBeNull();
  });

  it('of a module already here show at once, without the fallback, and fetch nothing more', async () => {
    const load = vi.fn(() => Promise.resolve({ Page: ArrivedPage, Other: OtherPage }));
    const First = lazyScreen(load, 'Page');
    const Second = lazyScreen(load, 'Other');

    // Fetched ahead: the first screen never shows the fallback.
    await preloadScreens(load);
    const first = render(
      <Suspense fallback={<p>esperando</p>}>
        <First />
      </Suspense>,
    );
    expect(screen.getByText('la pantalla')).toBeInTheDocument();
    expect(screen.queryByText('esperando')).toBeNull();
    first.unmount();

    // Another screen of the same module: already here as well.
    render(
      <Suspense fallback={<p>esperando</p>}>
        <Second />
      </Suspense>,
    );
    expect(screen.getByText('otra pantalla')).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['the counter', '/vender', 'Secciones', gates.selling, 'Mostrador listo'],
    ['the printing settings', '/configuracion/impresion', 'Configuración', gates.printing, 'Impresión lista'],
  ])('%s shows the loading panel inside the frame, whose navigation stays', async (_name, path, nav, gate, heading) => {
    localStorage.setItem('quelmora.token', t.service.issue(SHOP_OWNER));
    renderShell(path);

    const navigation = await screen.findByRole('navigation', { name: nav });
    const waiting = await screen.findByRole('status', { busy: true });
    expect(waiting).toHaveTextContent('Cargando…');
    expect(within(screen.getByRole('main')).getByRole('status', { busy: true })).toBe(waiting);
    expect(screen.queryByRole('heading', { name: heading })).toBeNull();

    await act(async () => gate.open());
    expect(await screen.findByRole('heading', { name: heading })).toBeInTheDocument();
    expect(screen.queryByRole('status', { busy: true })).toBeNull();
    expect(navigation).toBeInTheDocument();
  });
});
