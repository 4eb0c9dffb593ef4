import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { RecordedRequest } from '../api/test-support';
import { withAuthService } from '../auth/test-render';
import type { Account } from '../session/test-service';
import { account, renderShell } from '../shell/test-support';

const t = withAuthService();

/** A company just registered; finishing the set-up is stored where the next `getMe` reads it. */
function newShop(): Account {
  const who: Account = {
    ...account({}, { name: 'Almacén Soto', display_name: null, rut: '760864285', onboarding_completed_at: null }),
    branches: [{ id: 10, name: 'Casa Matriz', sells_at_counter: true }],
  };
  t.server.route('POST', '/api/companies/me/onboarding', (request: RecordedRequest) => {
    const fields = JSON.parse(request.body.toString());
    who.company = {
      ...who.company,
      name: fields.name,
      rut: fields.rut,
      onboarding_completed_at: '2026-05-04T15:00:00Z',
    };
    who.branches = [{ id: 10, name: fields.branch_name, sells_at_counter: true }];
    return { body: who.company };
  });
  return who;
}

const sent = () => t.service.calls('/companies/me/onboarding').map((r) => JSON.parse(r.body.toString()));

describe('the welcome of a new company', () => {
  it('a shop registered at "/registro" goes through "/bienvenida" to "/hoy"', async () => {
    const who = newShop();
    t.server.route('POST', '/api/auth/register', () => ({
      body: { access_token: t.service.issue(who), user: who.user, company: who.company },
    }));
    const user = userEvent.setup();
    const app = renderShell('/registro');
    await user.type(await screen.findByLabelText('Nombre de la empresa'), 'Almacén Soto');
    await user.type(screen.getByLabelText('RUT de la empresa'), '760864285');
    await user.type(screen.getByLabelText('Tu nombre'), 'Ana Soto');
    await user.type(screen.getByLabelText('Correo'), 'ana@tienda.cl');
    await user.type(screen.getByLabelText(/^Contraseña/), 'clave-segura');
    await user.click(screen.getByRole('checkbox'));
    await user.click(screen.getByRole('button', { name: 'Crear empresa' }));

    await waitFor(() => expect(app.location()).toBe('/bienvenida'));
    expect(screen.getByText('Paso 1 de 2')).toBeInTheDocument();
    expect(screen.getByLabelText('Nombre de la empresa')).toHaveValue('Almacén Soto');
    expect(screen.getByLabelText('RUT de la empresa')).toHaveValue('76.086.428-5');
    await user.click(screen.getByRole('button', { name: 'Continuar' }));
    expect(screen.getByRole('heading', { name: 'Tu primera sucursal' })).toBeInTheDocument();
    expect(screen.getByLabelText('Nombre de la sucursal')).toHaveValue('Casa Matriz');
    await user.clear(screen.getByLabelText('Nombre de la sucursal'));
    await user.type(screen.getByLabelText('Nombre de la sucursal'), ' Local Centro ');
    await user.click(screen.getByRole('button', { name: 'Empezar a usar Quelmora' }));

    await waitFor(() => expect(app.location()).toBe('/hoy'));
    expect(sent()).toEqual([{ name: 'Almacén Soto', rut: '76.086.428-5', branch_id: 10, branch_name: 'Local Centro' }]);
    expect(await screen.findByTestId('current-branch')).toHaveTextContent('Local Centro');
    expect(screen.getByTestId('page-title')).toHaveTextContent('Hoy');
  });

  it.each([
    ['a blank name', '   ', '76.086.428-5', 'Escribe el nombre de la empresa.'],
    [
      'a wrong check digit',
      'Almacén Soto',
      '76.086.428-4',
      'El RUT de la empresa no es válido. Revisa el dígito verificador.',
    ],
  ])('does not go on with %s', async (_case, name, rut, message) => {
    localStorage.setItem('quelmora.token', t.service.issue(newShop()));
    const user = userEvent.setup();
    renderShell('/bienvenida');
    const nameField = await screen.findByLabelText('Nombre de la empresa');
    await user.clear(nameField);
    await user.type(nameField, name);
    await user.clear(screen.getByLabelText('RUT de la empresa'));
    await user.type(screen.getByLabelText('RUT de la empresa'), rut);
    await user.click(screen.getByRole('button', { name: 'Continuar' }));
    expect(screen.getByRole('alert')).toHaveTextContent(message);
    expect(screen.getByText('Paso 1 de 2')).toBeInTheDocument();
  });

  it('an empty branch name becomes "Casa Matriz"; a refusal keeps everything typed', async () => {
    const who = newShop();
    localStorage.setItem('quelmora.token', t.service.issue(who));
    let refuse = true;
    t.server.route('POST', '/api/companies/me/onboarding', (request) => {
      if (refuse) return { status: 409, body: { detail: 'Ya existe otra empresa con ese RUT.' } };
      const fields = JSON.parse(request.body.toString());
      who.company = { ...who.company, onboarding_completed_at: '2026-05-04T15:00:00Z' };
      return { body: { ...who.company, ...fields } };
    });
    const user = userEvent.setup();
    const app = renderShell('/bienvenida');
    await user.click(await screen.findByRole('button', { name: 'Continuar' }));
    await user.clear(screen.getByLabelText('Nombre de la sucursal'));
    await user.click(screen.getByRole('button', { name: 'Empezar a usar Quelmora' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Ya existe otra empresa con ese RUT.');
    expect(app.location()).toBe('/bienvenida');
    expect(screen.getByLabelText('Nombre de la sucursal')).toHaveValue('');

    refuse = false;
    await user.click(screen.getByRole('button', { name: 'Empezar a usar Quelmora' }));
    await waitFor(() => expect(app.location()).toBe('/hoy'));
    expect(sent().map((body) => body.branch_name)).toEqual(['Casa Matriz', 'Casa Matriz']);
  });

  it('can be left by signing out', async () => {
    localStorage.setItem('quelmora.token', t.service.issue(newShop()));
    const user = userEvent.setup();
    const app = renderShell('/bienvenida');
    await user.click(await screen.findByRole('button', { name: 'Cerrar sesión' }));
    await waitFor(() => expect(app.location()).toBe('/login?next=%2Fbienvenida'));
  });
});

describe('the partners page', () => {
  it('is a plain page open to anybody', async () => {
    renderShell('/partners');
    expect(await screen.findByRole('heading', { name: 'Programa de partners' })).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Crear una empresa' })).toHaveAttribute('href', '/registro');
    expect(screen.queryByRole('textbox')).toBeNull();
  });
});
