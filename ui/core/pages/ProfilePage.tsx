import { type ChangeEvent, type FormEvent, useRef, useState } from 'react';
import { resolveImageUrl } from '../api/links';
import { changeMyPassword, type UploadedAvatar, updateMyProfile } from '../api/profile';
import { uploadUserAvatar } from '../api/uploads';
import { MIN_PASSWORD_LENGTH } from '../auth/ResetPasswordPage';
import { useMounted } from '../auth/useMounted';
import { errorMessage } from '../session/errorMessage';
import { roleLabel } from '../session/names';
import { useSession } from '../session/SessionProvider';
import { badgeInitials } from '../shell/initials';
import { useToast } from '../Toast';
import './pages.css';
import { FormError, FormField } from '../auth/FormField';

/** "/mi-perfil": the signed-in user's name, picture and password. */
export function ProfilePage() {
  const { user } = useSession();
  return (
    <div className="profile-page">
      <h1>Mi perfil</h1>
      <p className="profile-page__who">
        {user?.email} · {roleLabel(user?.role)}
      </p>
      <PictureSection />
      <NameSection />
      <PasswordSection />
    </div>
  );
}

function PictureSection() {
  const { user, refresh } = useSession();
  const toast = useToast();
  const mounted = useMounted();
  const input = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState<'upload' | 'remove' | null>(null);
  const [error, setError] = useState<string | null>(null);
  const avatar = resolveImageUrl(user?.avatar_url);
  const fullName = typeof user?.full_name === 'string' ? user.full_name : null;

  async function upload(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    if (!file.type.startsWith('image/')) {
      setError('El archivo no es una imagen.');
      return;
    }
    setBusy('upload');
    setError(null);
    try {
      const uploaded = await uploadUserAvatar<UploadedAvatar>(file);
      if (typeof uploaded?.avatar_url !== 'string' || uploaded.avatar_url === '') {
        throw new Error('the upload answered no address');
      }
      await updateMyProfile({ avatar_url: uploaded.avatar_url });
      await refresh();
      if (mounted.current) toast.show('Foto actualizada.', 'ok');
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo subir la foto.'));
    } finally {
      if (mounted.current) setBusy(null);
    }
  }

  async function remove() {
    setBusy('remove');
    setError(null);
    try {
      await updateMyProfile({ avatar_url: null });
      await refresh();
      if (mounted.current) toast.show('Foto quitada.', 'ok');
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo quitar la foto.'));
    } finally {
      if (mounted.current) setBusy(null);
    }
  }

  return (
    <section className="profile-card" aria-labelledby="profile-picture">
      <h2 id="profile-picture">Foto</h2>
      <div className="profile-card__picture-row">
        {avatar ? (
          <img className="profile-card__picture" src={avatar} alt="Tu foto" width={72} height={72} />
        ) : (
          <span className="profile-card__picture profile-card__picture--initials" aria-hidden="true">
            {badgeInitials(fullName, 'U')}
          </span>
        )}
        <input ref={input} type="file" accept="image/*" hidden data-testid="avatar-file" onChange={upload} />
        <button
          type="button"
          className="auth-button auth-button--secondary"
          disabled={busy !== null}
          onClick={() => input.current?.click()}
        >
          {busy === 'upload' ? 'Subiendo…' : avatar ? 'Cambiar foto' : 'Subir foto'}
        </button>
        {avatar && (
          <button type="button" className="auth-link-button" disabled={busy !== null} onClick={remove}>
            {busy === 'remove' ? 'Quitando…' : 'Quitar foto'}
          </button>
        )}
      </div>
      <FormError text={error} />
    </section>
  );
}

function NameSection() {
  const { user, refresh } = useSession();
  const toast = useToast();
  const mounted = useMounted();
  const [name, setName] = useState(() => (typeof user?.full_name === 'string' ? user.full_name : ''));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function save(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const fullName = name.trim();
    if (fullName === '') {
      setError('Escribe tu nombre.');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await updateMyProfile({ full_name: fullName });
      await refresh();
      if (mounted.current) {
        setName(fullName);
        toast.show('Guardado', 'ok');
      }
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo guardar.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  return (
    <form className="profile-card" onSubmit={save} noValidate aria-labelledby="profile-name">
      <h2 id="profile-name">Tus datos</h2>
      <FormField
        label="Nombre"
        name="full_name"
        autoComplete="name"
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <FormError text={error} />
      <button type="submit" className="auth-button" disabled={busy}>
        {busy ? 'Guardando…' : 'Guardar cambios'}
      </button>
    </form>
  );
}

function PasswordSection() {
  const toast = useToast();
  const mounted = useMounted();
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [confirm, setConfirm] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  function check(): string | null {
    if (current === '') return 'Escribe tu contraseña actual.';
    if (next.length < MIN_PASSWORD_LENGTH) return 'La contraseña debe tener al menos 8 caracteres.';
    if (next !== confirm) return 'Las contraseñas no coinciden.';
    return null;
  }

  async function save(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const problem = check();
    if (problem) {
      setError(problem);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await changeMyPassword(current, next);
      if (mounted.current) {
        setCurrent('');
        setNext('');
        setConfirm('');
        toast.show('Contraseña actualizada.', 'ok');
      }
    } catch (e) {
      if (mounted.current) setError(errorMessage(e, 'No se pudo cambiar la contraseña.'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  }

  return (
    <form className="profile-card" onSubmit={save} noValidate aria-labelledby="profile-password">
      <h2 id="profile-password">Cambiar contraseña</h2>
      <FormField
        label="Contraseña actual"
        type="password"
        name="current_password"
        autoComplete="current-password"
        value={current}
        onChange={(e) => setCurrent(e.target.value)}
      />
      <FormField
        label="Nueva contraseña"
        hint="Mínimo 8 caracteres."
        type="password"
        name="new_password"
        autoComplete="new-password"
        value={next}
        onChange={(e) => setNext(e.target.value)}
      />
      <FormField
        label="Confirma la contraseña"
        type="password"
        name="confirm_password"
        autoComplete="new-password"
        value={confirm}
        onChange={(e) => setConfirm(e.target.value)}
      />
      <FormError text={error} />
      <button type="submit" className="auth-button" disabled={busy}>
        {busy ? 'Guardando…' : 'Cambiar contraseña'}
      </button>
    </form>
  );
}
