import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { OWNER } from '../session/test-service';
import { renderApp, withAuthService } from './test-render';

const t = withAuthService();

interface Entry {
  rut?: string;
  branch?: string;
  password?: string;
  accept?: boolean;
}

async function fill({ rut = '76.086.428-5', branch, password = 'clave-segura', accept = true }: Entry) {
  const user = userEvent.setup();
  await user.type(await screen.findByLabelText('Nombre de la empresa'), ' Almacén Soto ');
  await user.type(screen.getByLabelText('RUT de la empresa'), rut);
  if (branch !== undefined) {
    await user.clear(screen.getByLabelText('Nombre de la primera sucursal'));
    if (branch !== '') await user.type(screen.getByLabelText('Nombre de la primera sucursal'), branch);
  }
  await user.type(screen.getByLabelText('Tu nombre'), 'Ana Soto');
  await user.type(screen.getByLabelText('Correo'), 'ana@tienda.cl');
  await user.type(screen.getByLabelText(/^Contraseña/), password);
  if (accept) await user.click(screen.getByRole('checkbox'));
  await user.click(screen.getByRole('button', { name: 'Crear empresa' }));
}

describe('registration', () => {
  it('formats the RUT while it is typed and offers "Casa Matriz" for the first branch', async () => {
    const user = userEvent.setup();
    renderApp('/registro');
    expect(await screen.findByRole('heading', { name: 'Crea tu empresa en Quelmora' })).toBeInTheDocument();
    await user.type(screen.getByLabelText('RUT de la empresa'), '760864285');
    expect(screen.getByLabelText('RUT de la empresa')).toHaveValue('76.086.428-5');
    expect(screen.getByLabelText('Nombre de la primera sucursal')).toHaveValue('Casa Matriz');
  });

  it.each<[string, Entry, string]>([
    [
      'a short password, before anything else',
      { password: 'corta', rut: '76.086.428-4', accept: false },
      'La contraseña debe tener al menos 8 caracteres.',
    ],
    [
      'a wrong check digit, before the terms',
      { rut: '76.086.428-4', accept: false },
      'El RUT de la empresa no es válido. Revisa el dígito verificador.',
    ],
    [
      'the terms not accepted',
      { accept: false },
      'Debes aceptar los Términos y Condiciones y la Política de Privacidad para continuar.',
    ],
  ])('refuses %s', async (_case, entry, message) => {
    renderApp('/registro');
    await fill(entry);
    expect(screen.getByRole('alert')).toHaveTextContent(message);
    expect(t.service.calls('/auth/register')).toEqual([]);
  });

  it('creates the company and signs the new owner in', async () => {
    t.server.route('POST', '/api/auth/register', () => ({
      body: { access_token: t.service.issue(OWNER), user: OWNER.user, company: OWNER.company },
    }));
    const app = renderApp('/registro');
    await fill({ rut: '760864285', branch: '' });

    await waitFor(() => expect(app.location()).toBe('/hoy'));
    expect(t.body('/auth/register')).toEqual({
      company_name: 'Almacén Soto',
      company_rut: '76.086.428-5',
      branch_name: 'Casa Matriz',
      full_name: 'Ana Soto',
      email: 'ana@tienda.cl',
      password: 'clave-segura',
      accepted_terms: true,
    });
  });

  it('shows the service refusal and keeps what was typed', async () => {
    t.server.route('POST', '/api/auth/register', {
      status: 409,
      body: { detail: 'Ya existe una cuenta con ese correo.' },
    });
    renderApp('/registro');
    await fill({ branch: 'Local Centro' });
    expect(await screen.findByRole('alert')).toHaveTextContent('Ya existe una cuenta con ese correo.');
    expect(screen.getByLabelText('Nombre de la primera sucursal')).toHaveValue('Local Centro');
    expect(screen.getByLabelText(/^Contraseña/)).toHaveValue('clave-segura');
  });
});
