// The photo picker: a file or the camera, drag and drop, paste, the user's phone, or a web address.
// The chosen picture is uploaded to the service and the field's value becomes its address.
import { type DragEvent, useEffect, useId, useRef, useState } from 'react';
import { ApiError, resolveImageUrl } from '../core/api';
import { useToast } from '../core/Toast';
import { cancelPhotoRequest, createPhotoRequest, getPhotoRequestStatus, uploadProductImage } from './api';
import { registerPasteTarget } from './pasteTargets';

export const PHOTO_POLL_MS = 2500;
const ACCEPTED = 'image/jpeg,image/png,image/webp,image/heic,image/heif,image/gif';
const SERVICE_UPLOAD = /^\/api\/uploads\//;

function coarsePointer(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(pointer: coarse)').matches;
}

/** The service's words for a failed upload; the field's own when it only gave a status. */
function uploadFailure(failure: unknown): string {
  if (failure instanceof ApiError && !/^Error \d+$/.test(failure.message)) return failure.message;
  return 'No se pudo subir la imagen.';
}

export function PhotoField({
  value,
  onChange,
  label,
  fallback,
  fallbackNote = 'Se usará esta foto',
}: {
  value: string;
  onChange: (imageUrl: string) => void;
  /** The product's name, shown on the phone that is asked for the picture. */
  label: string | null;
  fallback?: string | null;
  fallbackNote?: string;
}) {
  const toast = useToast();
  const fileInput = useRef<HTMLInputElement>(null);
  const cameraInput = useRef<HTMLInputElement>(null);
  const urlId = useId();
  const [uploads, setUploads] = useState(0);
  const [armed, setArmed] = useState(false);
  const [urlOpen, setUrlOpen] = useState(false);
  const [enlarged, setEnlarged] = useState(false);
  const [request, setRequest] = useState<number | null>(null);
  const [requestNote, setRequestNote] = useState<string | null>(null);
  const [coarse] = useState(coarsePointer);
  const change = useRef(onChange);
  change.current = onChange;
  const armedRef = useRef(armed);
  armedRef.current = armed;

  const upload = async (file: File) => {
    if (!file.type.startsWith('image/')) {
      toast.show('El archivo no es una imagen.', 'err');
      return;
    }
    setUploads((n) => n + 1);
    try {
      const { image_url } = await uploadProductImage(file);
      change.current(image_url);
      setArmed(false);
    } catch (failure) {
      toast.show(uploadFailure(failure), 'err');
    } finally {
      setUploads((n) => n - 1);
    }
  };
  const uploadRef = useRef(upload);
  uploadRef.current = upload;

  useEffect(
    () => registerPasteTarget({ armed: () => armedRef.current, receive: (file) => void uploadRef.current(file) }),
    [],
  );

  // The phone's answer is asked for at once and then every 2.5 s until the request ends.
  useEffect(() => {
    if (request === null) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const poll = async () => {
      try {
        const status = await getPhotoRequestStatus(request);
        if (stopped) return;
        if (status.status === 'captured' && status.image_url) {
          change.current(status.image_url);
          setRequest(null);
          return;
        }
        if (status.status === 'expired' || status.status === 'cancelled') {
          setRequest(null);
          setRequestNote('La solicitud venció o se canceló. Intenta de nuevo.');
          return;
        }
      } catch (failure) {
        if (stopped) return;
        if (failure instanceof ApiError && failure.status === 404) {
          setRequest(null);
          return;
        }
      }
      timer = setTimeout(poll, PHOTO_POLL_MS);
    };
    void poll();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [request]);

  const askPhone = async () => {
    setRequestNote(null);
    try {
      const { id } = await createPhotoRequest(label?.trim() ? label.trim() : null);
      setRequest(id);
    } catch {
      setRequestNote('No se pudo crear la solicitud.');
    }
  };

  const cancelRequest = () => {
    if (request !== null) cancelPhotoRequest(request).catch(() => undefined);
    setRequest(null);
  };

  const drop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    const file = event.dataTransfer.files?.[0];
    if (file) void upload(file);
  };

  const uploading = uploads > 0;
  const serviceUpload = SERVICE_UPLOAD.test(value);
  const pick = (input: HTMLInputElement | null) => input?.click();

  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: dropping a file is an extra to the buttons inside
    <div className="photo-field" onDragOver={(event) => event.preventDefault()} onDrop={drop}>
      <input
        ref={fileInput}
        type="file"
        accept={ACCEPTED}
        hidden
        data-testid="photo-file"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) void upload(file);
        }}
      />
      <input
        ref={cameraInput}
        type="file"
        accept="image/*"
        capture="environment"
        hidden
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) void upload(file);
        }}
      />
      {value ? (
        <div className="photo-field__current">
          <button
            type="button"
            className={enlarged ? 'photo-field__preview photo-field__preview--large' : 'photo-field__preview'}
            aria-label={enlarged ? 'Achicar foto' : 'Ampliar foto'}
            onClick={() => setEnlarged(!enlarged)}
          >
            <img src={resolveImageUrl(value)} alt="" />
          </button>
          <div>
            <p className="photo-field__state">Foto cargada</p>
            <p className="inv-muted photo-field__source">{serviceUpload ? 'Subida al servidor' : value}</p>
            <div className="inv-row-buttons">
              <button type="button" className="inv-button" disabled={uploading} onClick={() => pick(fileInput.current)}>
                Subir otra
              </button>
              <button type="button" className="inv-button" onClick={() => change.current('')}>
                Quitar
              </button>
            </div>
          </div>
        </div>
      ) : (
        fallback && (
          <div className="photo-field__current">
            <img className="photo-field__preview" src={resolveImageUrl(fallback)} alt="" />
            <p className="inv-muted">{fallbackNote}</p>
          </div>
        )
      )}
      {!value && (
        <div className="inv-row-buttons">
          {coarse ? (
            <>
              <button
                type="button"
                className="inv-button"
                disabled={uploading}
                onClick={() => pick(cameraInput.current)}
              >
                Sacar foto
              </button>
              <button type="button" className="inv-button" disabled={uploading} onClick={() => pick(fileInput.current)}>
                Subir de galería
              </button>
            </>
          ) : (
            <button type="button" className="inv-button" disabled={uploading} onClick={() => pick(fileInput.current)}>
              Subir foto
            </button>
          )}
          <button type="button" className="inv-button" aria-pressed={armed} onClick={() => setArmed(true)}>
            Pegar (Ctrl+V)
          </button>
          {!coarse && request === null && (
            <button type="button" className="inv-button" onClick={askPhone} title="Desde el celular">
              Pedir foto al celular
            </button>
          )}
        </div>
      )}
      {uploading && <p role="status">Subiendo…</p>}
      {armed && !uploading && (
        <p className="photo-field__armed" role="status">
          <strong>Listo para pegar</strong> Presiona <kbd>Ctrl</kbd> <kbd>V</kbd> para pegar tu captura{' '}
          <button type="button" className="inv-button inv-button--link" onClick={() => setArmed(false)}>
            cancelar
          </button>
        </p>
      )}
      {request !== null && (
        <div className="photo-field__phone" role="status">
          <p>
            <strong>Esperando la foto desde tu celular…</strong>
          </p>
          <p>Abre Quelmora en el celular y toca "Tomar foto" en el aviso de arriba.</p>
          <button type="button" className="inv-button inv-button--link" onClick={cancelRequest}>
            cancelar
          </button>
        </div>
      )}
      {requestNote && <p className="inv-notice inv-notice--err">{requestNote}</p>}
      <button
        type="button"
        className="inv-button inv-button--link"
        aria-expanded={urlOpen}
        onClick={() => setUrlOpen(!urlOpen)}
      >
        {urlOpen ? '↑ Ocultar URL de imagen externa' : '↓ Usar URL de imagen externa'}
      </button>
      {urlOpen && (
        <div className="inv-field">
          <label htmlFor={urlId}>URL de la imagen</label>
          <input
            id={urlId}
            type="url"
            value={serviceUpload ? '' : value}
            onChange={(event) => change.current(event.target.value.trim())}
          />
          <span className="inv-muted">
            Pegar URL solo si la foto ya vive online. Lo normal es subir desde la cámara.
          </span>
        </div>
      )}
    </div>
  );
}
