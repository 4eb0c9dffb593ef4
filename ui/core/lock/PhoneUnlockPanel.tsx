import { QRCodeSVG } from 'qrcode.react';
import { useEffect, useRef, useState } from 'react';
import {
  getMobileUnlockStatus,
  type MobileUnlockRequest,
  type MobileUnlockStatus,
  requestMobileUnlock,
} from '../api/screenLock';
import { CopyLink } from '../auth/CopyLink';
import { useMounted } from '../auth/useMounted';
import { ApprovalPoller, type ApprovalView } from '../session/approvalPoller';
import { errorMessage } from '../session/errorMessage';

export const MOBILE_UNLOCK_POLL_MS = 2_000;
/** The approval shows for a moment before the screen opens. */
export const APPROVED_UNLOCK_DELAY_MS = 400;

type Request =
  { kind: 'requesting' } | { kind: 'failed'; message: string } | { kind: 'ready'; request: MobileUnlockRequest };

/** The computer's side of an unlock approved on the owner's phone. */
export function PhoneUnlockPanel({ onUnlocked }: { onUnlocked: () => void }) {
  const mounted = useMounted();
  const [round, setRound] = useState(0);
  const [request, setRequest] = useState<Request>({ kind: 'requesting' });
  const [view, setView] = useState<ApprovalView>({ state: 'pending', error: null });
  const [showQr, setShowQr] = useState(false);
  const unlocked = useRef(onUnlocked);
  unlocked.current = onUnlocked;

  // Each round asks the service for a new request; a round left behind drops its answer.
  // biome-ignore lint/correctness/useExhaustiveDependencies: a new round is what asks again
  useEffect(() => {
    let live = true;
    setRequest({ kind: 'requesting' });
    setView({ state: 'pending', error: null });
    void (async () => {
      try {
        const answer = await requestMobileUnlock();
        if (live) setRequest({ kind: 'ready', request: answer });
      } catch (e) {
        if (live) setRequest({ kind: 'failed', message: errorMessage(e, 'No pudimos generar el código.') });
      }
    })();
    return () => {
      live = false;
    };
  }, [round]);

  const token = request.kind === 'ready' ? request.request.token : null;
  useEffect(() => {
    if (token === null) return;
    let opening: ReturnType<typeof setTimeout> | undefined;
    const poller = new ApprovalPoller<MobileUnlockStatus>({
      poll: () => getMobileUnlockStatus(token),
      intervalMs: MOBILE_UNLOCK_POLL_MS,
      onApproved: () => {
        opening = setTimeout(() => unlocked.current(), APPROVED_UNLOCK_DELAY_MS);
      },
      approvalFailureMessage: 'No pudimos generar el código.',
      onChange: setView,
    });
    poller.start();
    return () => {
      poller.close();
      clearTimeout(opening);
    };
  }, [token]);

  function again() {
    if (!mounted.current) return;
    setShowQr(false);
    setRound((n) => n + 1);
  }

  if (request.kind === 'requesting') {
    return (
      <p className="lock-status" role="status">
        Enviando aviso…
      </p>
    );
  }
  if (request.kind === 'failed') {
    return (
      <div className="lock-phone">
        <p className="lock-error" role="alert">
          {request.message}
        </p>
        <button type="button" className="lock-button" onClick={again}>
          Reintentar
        </button>
      </div>
    );
  }

  const { state } = view;
  if (state === 'approved') {
    return (
      <p className="lock-state lock-state--ok" role="status">
        ✓ Aprobado
      </p>
    );
  }
  if (state !== 'pending') {
    return (
      <div className="lock-phone">
        <p className="lock-state lock-state--err" role="status">
          {state === 'denied' ? 'Rechazado' : 'Aviso expirado'}
        </p>
        <button type="button" className="lock-button" onClick={again}>
          Enviar nuevo aviso
        </button>
      </div>
    );
  }

  return (
    <div className="lock-phone">
      <p className="lock-phone__title">Te avisamos a tu celular</p>
      <p>
        Abre el aviso en tu celular y aprueba con tu <strong>huella</strong>. Le llega a todos los celulares con la
        cuenta abierta.
      </p>
      <p className="lock-status" role="status">
        Esperando aprobación…
      </p>
      <button type="button" className="lock-button lock-button--secondary" onClick={again}>
        Reenviar aviso al celular
      </button>
      {showQr ? (
        <div className="lock-phone__qr">
          <QRCodeSVG value={request.request.unlock_url} size={180} level="M" title="Código para desbloquear" />
          <p className="lock-hint">Apunta la cámara del celular. Vence en 5 minutos.</p>
          <CopyLink value={request.request.unlock_url} />
        </div>
      ) : (
        <button type="button" className="lock-link" onClick={() => setShowQr(true)}>
          ¿No te llegó? Usar código QR
        </button>
      )}
    </div>
  );
}
