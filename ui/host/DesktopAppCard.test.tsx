import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { fakeHost, loadAs } from '../core/api/test-support';

const loadCard = () => import('./DesktopAppCard');

afterEach(() => {
  delete window.__QUELMORA__;
});

describe('DesktopAppCard', () => {
  it('invites browser users to the download page, opened in a new window', async () => {
    const { DesktopAppCard } = await loadAs(undefined, loadCard);
    const { DOWNLOAD_PAGE_URL } = await import('./config');
    render(<DesktopAppCard />);

    expect(screen.getByRole('heading', { name: 'App de escritorio' })).toBeInTheDocument();
    expect(
      screen.getByText(
        'Instala Quelmora en el computador de la tienda para imprimir tickets y etiquetas con un click y cobrar con la máquina Transbank. En el navegador esas funciones no están disponibles.',
      ),
    ).toBeInTheDocument();
    const link = screen.getByRole('link', { name: 'Descargar para Windows' });
    expect(link).toHaveAttribute('href', DOWNLOAD_PAGE_URL);
    expect(link).toHaveAttribute('target', '_blank');
    expect(link.getAttribute('rel')).toContain('noopener');
    expect(screen.getByText('Te lleva a la página de descarga con los pasos de instalación.')).toBeInTheDocument();
  });

  it('shows nothing in the desktop edition', async () => {
    const { DesktopAppCard } = await loadAs(fakeHost('http://127.0.0.1:8787'), loadCard);
    const { container } = render(<DesktopAppCard />);
    expect(container).toBeEmptyDOMElement();
  });
});
