import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOAST_DURATION_MS, type ToastKind, ToastProvider, useToast } from './Toast';

function Buttons() {
  const toast = useToast();
  const messages: [string, ToastKind][] = [
    ['Guardado.', 'ok'],
    ['No se pudo guardar.', 'err'],
    ['Ticket #12 reimpreso.', 'info'],
  ];
  return (
    <>
      {messages.map(([message, kind]) => (
        <button key={message} type="button" onClick={() => toast.show(message, kind)}>
          {message}
        </button>
      ))}
    </>
  );
}

function renderToasts() {
  return render(
    <ToastProvider>
      <Buttons />
    </ToastProvider>,
  );
}

const press = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const region = () => screen.getByRole('status');

describe('toasts', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    ['Guardado.', 'ok'],
    ['No se pudo guardar.', 'err'],
    ['Ticket #12 reimpreso.', 'info'],
  ])('shows %j as %s for four seconds', (message, kind) => {
    renderToasts();
    expect(region()).toBeEmptyDOMElement();
    press(message);
    expect(region()).toHaveTextContent(message);
    expect(region().firstElementChild).toHaveAttribute('data-kind', kind);
    advance(TOAST_DURATION_MS - 1);
    expect(region()).toHaveTextContent(message);
    advance(1);
    expect(region()).toBeEmptyDOMElement();
  });

  it('announces politely', () => {
    renderToasts();
    expect(region()).toHaveAttribute('aria-live', 'polite');
  });

  it('replaces the current message and gives the new one its full four seconds', () => {
    renderToasts();
    press('Guardado.');
    advance(3000);
    press('No se pudo guardar.');
    expect(region()).toHaveTextContent('No se pudo guardar.');
    expect(region()).not.toHaveTextContent('Guardado.');
    expect(region().children).toHaveLength(1);
    advance(TOAST_DURATION_MS - 1);
    expect(region()).toHaveTextContent('No se pudo guardar.');
    advance(1);
    expect(region()).toBeEmptyDOMElement();
  });

  it('restarts the four seconds when the same message is shown again', () => {
    renderToasts();
    press('Guardado.');
    advance(3500);
    press('Guardado.');
    advance(3500);
    expect(region()).toHaveTextContent('Guardado.');
    advance(500);
    expect(region()).toBeEmptyDOMElement();
  });

  it('leaves no timer behind when the provider goes away', () => {
    const { unmount } = renderToasts();
    press('Guardado.');
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('refuses to be used without a provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Buttons />)).toThrow(/ToastProvider/);
  });
});
