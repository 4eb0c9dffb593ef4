// The USB Transbank terminal on this computer: the setup steps and the button that attaches it.
import { useState } from 'react';
import { createProvider } from '../providerFactory';
import { currentProvider } from '../registry';
import type { CardTerminalProvider } from '../types';
import { failureText } from './failureText';
import type { PageActions } from './pageActions';
import { type Notice, NoticeLine, Step } from './parts';

export function hasWebSerial(): boolean {
  return typeof navigator !== 'undefined' && 'serial' in navigator;
}

function usbProvider(): CardTerminalProvider | null {
  const active = currentProvider();
  return active?.id === 'transbank' ? active : createProvider('transbank');
}

/**
 * Attaching the terminal: this version's USB provider opens no port yet, so the attempt ends with
 * the reason it gives for not being ready.
 */
async function connectTerminal(): Promise<string | null> {
  const provider = usbProvider();
  if (!provider) return 'No se pudo conectar al terminal: no hay integración para este terminal.';
  const info = await provider.getInfo();
  if (info.ready) return null;
  return `No se pudo conectar al terminal: ${info.notReadyReason || 'No listo'}`;
}

export function TransbankUsbSection({ page }: { page: PageActions }) {
  const serial = hasWebSerial();
  const [connecting, setConnecting] = useState(false);
  const [notice, setNotice] = useState<Notice>(null);

  const connect = async () => {
    setConnecting(true);
    try {
      const failed = await connectTerminal();
      setNotice(failed ? { kind: 'err', text: failed } : null);
    } catch (error) {
      setNotice({ kind: 'err', text: `No se pudo conectar al terminal: ${failureText(error)}` });
    } finally {
      setConnecting(false);
      page.refreshActive();
    }
  };

  return (
    <section className="paydev-section" aria-labelledby="paydev-usb-title">
      <h3 id="paydev-usb-title">Cómo conectar el terminal Transbank en este PC</h3>
      {!serial && (
        <p className="paydev-warning">
          Este navegador no soporta la conexión directa con el terminal. Abre Quelmora en <strong>Chrome</strong> o{' '}
          <strong>Edge</strong> para cobrar con la máquina.
        </p>
      )}
      <ul className="paydev-steps">
        <Step lead="1. Instala el driver USB de Ingenico">
          en este PC (una sola vez). Así Windows reconoce la máquina como un puerto serial.
        </Step>
        <Step lead="2. Conecta y enciende el terminal">
          y déjalo en modo integrado: en el menú de comercio del terminal entra a POS Integrado, ingresa la clave de
          supervisor y elige Conectar Caja, hasta que muestre el logo de Transbank.
        </Step>
        <Step lead="3. Aprieta «Conectar terminal»">
          y elige el puerto «Ingenico» en el selector del navegador. Solo la primera vez: después Quelmora se reconecta
          sola al abrirse.
        </Step>
      </ul>
      <div className="paydev-actions">
        <button
          type="button"
          className="paydev-button paydev-button--primary"
          disabled={!serial || connecting}
          onClick={() => void connect()}
        >
          {connecting ? 'Conectando...' : 'Conectar terminal'}
        </button>
      </div>
      <NoticeLine notice={notice} />
    </section>
  );
}
