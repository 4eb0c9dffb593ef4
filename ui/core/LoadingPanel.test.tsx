import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { LoadingPanel, type LoadingPanelProps } from './LoadingPanel';

const content = <p>Lista de clientes</p>;

function RetryingScreen() {
  const [state, setState] = useState<{ loading: boolean; error: string | null }>({
    loading: false,
    error: 'No se pudo cargar Hoy.',
  });
  return (
    <>
      <LoadingPanel
        loading={state.loading}
        error={state.error}
        onRetry={() => setState({ loading: true, error: null })}
      >
        {content}
      </LoadingPanel>
      <button type="button" onClick={() => setState({ loading: false, error: null })}>
        llegó
      </button>
    </>
  );
}

describe('LoadingPanel', () => {
  it.each([
    [undefined, 3],
    [1, 1],
    [6, 6],
  ])('while loading with rows=%s shows %s placeholder bars instead of the content', (rows, bars) => {
    render(
      <LoadingPanel loading rows={rows}>
        {content}
      </LoadingPanel>,
    );
    expect(screen.getAllByTestId('loading-bar')).toHaveLength(bars);
    expect(screen.getByRole('status')).toHaveAttribute('aria-busy', 'true');
    expect(screen.queryByText('Lista de clientes')).not.toBeInTheDocument();
  });

  it.each<[string, LoadingPanelProps['error']]>([
    ['a text', 'No se pudo cargar clientes.'],
    ['an error', new Error('No se pudo cargar clientes.')],
  ])('shows a failure given as %s with its message and "Reintentar"', async (_, error) => {
    const onRetry = vi.fn();
    const user = userEvent.setup();
    render(
      <LoadingPanel loading={false} error={error} onRetry={onRetry}>
        {content}
      </LoadingPanel>,
    );
    expect(screen.getByRole('alert')).toHaveTextContent('No se pudo cargar clientes.');
    expect(screen.queryByText('Lista de clientes')).not.toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Reintentar' }));
    expect(onRetry).toHaveBeenCalledTimes(1);
  });

  it('shows the content once loaded', () => {
    render(
      <LoadingPanel loading={false} error={null} onRetry={() => {}}>
        {content}
      </LoadingPanel>,
    );
    expect(screen.getByText('Lista de clientes')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Reintentar' })).not.toBeInTheDocument();
    expect(screen.queryByTestId('loading-bar')).not.toBeInTheDocument();
  });

  it('goes from failure through loading to content when the retry succeeds', async () => {
    const user = userEvent.setup();
    render(<RetryingScreen />);
    await user.click(screen.getByRole('button', { name: 'Reintentar' }));
    expect(screen.getAllByTestId('loading-bar').length).toBeGreaterThan(0);
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'llegó' }));
    expect(screen.getByText('Lista de clientes')).toBeInTheDocument();
  });
});
