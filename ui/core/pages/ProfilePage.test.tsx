import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { RecordedRequest } from '../api/test-support';
import { withAuthService } from '../auth/test-render';
import type { Account } from '../session/test-service';
import { account, renderShell } from '../shell/test-support';

const t = withAuthService();

/** The user as the service keeps it: profile changes land in it, and the next `getMe` reads them. */
function signedInAs(fields = {}): Account {
  const who = account(fields);
  t.server.route('PATCH', '/api/users/me', (request: RecordedRequest) => {
    who.user = { ...who.user, ...JSON.parse(request.body.toString()) };
    return { body: who.user };
  });
  localStorage.setItem('quelmora.token', t.service.issue(who));
  return who;
}

const json = (request: RecordedRequest) => JSON.parse(request.body.toString());

async function openProfile() {
  const app = renderShell('/mi-perfil');
  expect(await screen.findByRole('heading', { name: 'Mi perfil', level: 1 })).toBeInTheDocument();
  return app;
}

describe('my profile: name', () => {
  it('saves the trimmed name and the frame shows it at once', async () => {
    signedInAs();
    const user = userEvent.setup();
    await openProfile();
    expect(screen.getByText('duena@tienda.cl · Administrador')).toBeInTheDocument();
    const field = screen.getByLabelText('Nombre');
    expect(field).toHaveValue('Ana María Soto');
    await user.clear(field);
    await user.type(field, '  Ana Soto  ');
    await user.click(screen.getByRole('button', { name: 'Guardar cambios' }));

    await waitFor(() => expect(screen.getByTestId('signed-in-user')).toHaveTextContent('Ana Soto'));
    expect(t.service.calls('/users/me').map(json)).toEqual([{ full_name: 'Ana Soto' }]);
    expect(await screen.findByText('Guardado')).toBeInTheDocument();
  });

  it('asks for a name instead of saving a blank one', async () => {
    signedInAs();
    const user = userEvent.setup();
    await openProfile();
    await user.clear(screen.getByLabelText('Nombre'));
    await user.type(screen.getByLabelText('Nombre'), '   ');
    await user.click(screen.getByRole('button', { name: 'Guardar cambios' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Escribe tu nombre.');
    expect(t.service.calls('/users/me')).toEqual([]);
  });

  it('shows the refusal and keeps what was typed', async () => {
    signedInAs();
    t.server.route('PATCH', '/api/users/me', { status: 422, body: { detail: 'El nombre es demasiado largo.' } });
    const user = userEvent.setup();
    await openProfile();
    await user.type(screen.getByLabelText('Nombre'), ' Larga');
    await user.click(screen.getByRole('button', { name: 'Guardar cambios' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('El nombre es demasiado largo.');
    expect(screen.getByLabelText('Nombre')).toHaveValue('Ana María Soto Larga');
  });
});

describe('my profile: picture', () => {
  const picture = () => new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], 'yo.png', { type: 'image/png' });

  it('uploads the picture, saves its address and shows it in the frame', async () => {
    signedInAs();
    t.server.route('POST', '/api/uploads/user-avatar', { body: { avatar_url: 'https://fotos.example/yo.png' } });
    await openProfile();
    expect(screen.getByRole('button', { name: 'Subir foto' })).toBeInTheDocument();
    fireEvent.change(screen.getByTestId('avatar-file'), { target: { files: [picture()] } });

    expect(await screen.findByRole('img', { name: 'Tu foto' })).toHaveAttribute('src', 'https://fotos.example/yo.png');
    const [upload] = t.service.calls('/uploads/user-avatar');
    expect(upload.body.toString('latin1')).toContain('name="file"; filename="yo.png"');
    expect(t.service.calls('/users/me').map(json)).toEqual([{ avatar_url: 'https://fotos.example/yo.png' }]);
    await waitFor(() =>
      expect(screen.getByTestId('signed-in-user').querySelector('img')).toHaveAttribute(
        'src',
        'https://fotos.example/yo.png',
      ),
    );
  });

  it('refuses a file that is not an image before sending anything', async () => {
    signedInAs();
    await openProfile();
    fireEvent.change(screen.getByTestId('avatar-file'), {
      target: { files: [new File(['%PDF'], 'cv.pdf', { type: 'application/pdf' })] },
    });
    expect(screen.getByRole('alert')).toHaveTextContent('El archivo no es una imagen.');
    expect(t.service.calls('/uploads/user-avatar')).toEqual([]);
  });

  it.each([
    [{ status: 413, body: { detail: 'La imagen supera los 5 MB.' } }, 'La imagen supera los 5 MB.'],
    [{ status: 500, body: '<html>' }, 'Error 500'],
    [{ body: {} }, 'No se pudo subir la foto.'],
  ])('a failed upload %o shows "%s" and saves nothing', async (reply, message) => {
    signedInAs();
    t.server.route('POST', '/api/uploads/user-avatar', reply);
    await openProfile();
    fireEvent.change(screen.getByTestId('avatar-file'), { target: { files: [picture()] } });
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(t.service.calls('/users/me')).toEqual([]);
  });

  it('takes the picture away', async () => {
    signedInAs({ avatar_url: 'https://fotos.example/yo.png' });
    const user = userEvent.setup();
    await openProfile();
    await user.click(screen.getByRole('button', { name: 'Quitar foto' }));
    await waitFor(() => expect(screen.queryByRole('img', { name: 'Tu foto' })).toBeNull());
    expect(t.service.calls('/users/me').map(json)).toEqual([{ avatar_url: null }]);
    expect(within(screen.getByTestId('signed-in-user')).getByText('AM')).toBeInTheDocument();
  });
});

describe('my profile: password', () => {
  async function fill(current: string, next: string, confirm: string) {
    const user = userEvent.setup();
    if (current) await user.type(screen.getByLabelText('Contraseña actual'), current);
    if (next) await user.type(screen.getByLabelText(/^Nueva contraseña/), next);
    if (confirm) await user.type(screen.getByLabelText('Confirma la contraseña'), confirm);
    await user.click(screen.getByRole('button', { name: 'Cambiar contraseña' }));
  }

  it.each([
    ['', 'nueva-clave', 'nueva-clave', 'Escribe tu contraseña actual.'],
    ['clave-segura', 'corta', 'corta', 'La contraseña debe tener al menos 8 caracteres.'],
    ['clave-segura', 'nueva-clave', 'nueva-clavo', 'Las contraseñas no coinciden.'],
  ])('checks %s / %s / %s before sending', async (current, next, confirm, message) => {
    signedInAs();
    await openProfile();
    await fill(current, next, confirm);
    expect(screen.getByRole('alert')).toHaveTextContent(message);
    expect(t.service.calls('/users/me/password')).toEqual([]);
  });

  it('changes it and empties the fields', async () => {
    signedInAs();
    t.server.route('POST', '/api/users/me/password', { status: 204 });
    await openProfile();
    await fill('clave-segura', 'nueva-clave-1', 'nueva-clave-1');
    expect(await screen.findByText('Contraseña actualizada.')).toBeInTheDocument();
    expect(t.service.calls('/users/me/password').map(json)).toEqual([
      { current_password: 'clave-segura', new_password: 'nueva-clave-1' },
    ]);
    expect(screen.getByLabelText('Contraseña actual')).toHaveValue('');
    expect(screen.getByLabelText(/^Nueva contraseña/)).toHaveValue('');
  });

  it('shows a refusal and keeps the fields', async () => {
    signedInAs();
    t.server.route('POST', '/api/users/me/password', {
      status: 400,
      body: { detail: 'La contraseña actual no es correcta.' },
    });
    await openProfile();
    await fill('equivocada', 'nueva-clave-1', 'nueva-clave-1');
    expect(await screen.findByRole('alert')).toHaveTextContent('La contraseña actual no es correcta.');
    expect(screen.getByLabelText('Contraseña actual')).toHaveValue('equivocada');
    expect(screen.getByLabelText('Confirma la contraseña')).toHaveValue('nueva-clave-1');
    // A wrong current password is not the end of the session.
    expect(localStorage.getItem('quelmora.token')).not.toBeNull();
  });
});
