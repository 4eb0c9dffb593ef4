import { type ChangeEvent, useEffect, useRef, useState } from 'react';
import { uploadPhotoRequestImage } from '../../api/uploads';
import { useMounted } from '../../auth/useMounted';
import { errorMessage } from '../../session/errorMessage';
import { cancelPhotoRequest, getPendingPhotoRequest, type PhotoRequest } from '../api';
import { isPhoneBrowser } from '../phoneBrowser';

export const PHOTO_REQUEST_POLL_MS = 3000;
export const PHOTO_SENT_NOTICE_MS = 2800;

type Notice = { kind: 'sending' } | { kind: 'sent' } | { kind: 'error'; message: string };

/**
 * On a phone, a product picture asked for from the computer: the phone takes it with its camera
 * and sends it. Until the service offers these requests the poll finds nothing and nothing shows.
 */
export function PhotoRequestBanner() {
  const [phone] = useState(isPhoneBrowser);
  return phone ? <PendingPhotoRequest /> : null;
}

function PendingPhotoRequest() {
  const [request, setRequest] = useState<PhotoRequest | null>(null);
  // Requests this phone already answered or discarded stay hidden while the service catches up.
  const [done, setDone] = useState<ReadonlySet<number>>(() => new Set());
  const [notice, setNotice] = useState<Notice | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const mounted = useMounted();

  useEffect(() => {
    let stopped = false;
    let asking = false;
    const poll = async () => {
      if (asking) return;
      asking = true;
      try {
        const answer = await getPendingPhotoRequest();
        if (!stopped) setRequest(answer?.request ?? null);
      } catch {
        // Nothing to show; the next poll asks again.
      } finally {
        asking = false;
      }
    };
    void poll();
    const timer = setInterval(poll, PHOTO_REQUEST_POLL_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, []);

  useEffect(() => {
    if (notice?.kind !== 'sent') return;
    const timer = setTimeout(() => setNotice(null), PHOTO_SENT_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  const shown = request && !done.has(request.id) ? request : null;
  if (!shown && notice?.kind !== 'sent') return null;

  const finish = (id: number) => setDone((ids) => new Set(ids).add(id));

  function discard(id: number) {
    finish(id);
    setNotice(null);
    cancelPhotoRequest(id).catch(() => {});
  }

  async function send(event: ChangeEvent<HTMLInputElement>, id: number) {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    if (!file.type.startsWith('image/')) {
      setNotice({ kind: 'error', message: 'El archivo no es una imagen.' });
      return;
    }
    setNotice({ kind: 'sending' });
    try {
      await uploadPhotoRequestImage(id, file);
      if (!mounted.current) return;
      finish(id);
      setNotice({ kind: 'sent' });
    } catch (error) {
      if (mounted.current) setNotice({ kind: 'error', message: errorMessage(error, 'No se pudo enviar la foto.') });
    }
  }

  if (!shown) {
    return (
      <div className="shell-banner shell-banner--photo" role="status">
        <p className="shell-banner__text">Foto enviada al computador.</p>
      </div>
    );
  }

  const sending = notice?.kind === 'sending';
  return (
    <div className="shell-banner shell-banner--photo" role="status">
      <div className="shell-banner__text">
        <strong>Foto para: {shown.label?.trim() || 'un producto'}</strong>
        <p>
          {shown.requested_by_name
            ? `Pedida desde el computador por ${shown.requested_by_name}`
            : 'Pedida desde el computador'}
        </p>
        {sending && <p>Enviando…</p>}
        {notice?.kind === 'error' && (
          <p className="shell-banner__error" role="alert">
            {notice.message}
          </p>
        )}
      </div>
      <input
        ref={fileInput}
        type="file"
        accept="image/*"
        capture="environment"
        hidden
        data-testid="photo-request-file"
        onChange={(event) => void send(event, shown.id)}
      />
      <button
        type="button"
        className="shell-banner__action"
        disabled={sending}
        onClick={() => fileInput.current?.click()}
      >
        Tomar foto
      </button>
      <button type="button" className="shell-banner__close" disabled={sending} onClick={() => discard(shown.id)}>
        Descartar
      </button>
    </div>
  );
}
