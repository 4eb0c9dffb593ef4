// The USB Transbank terminal on this computer: the setup steps and the button that attaches it.
// The browser's port chooser needs a click, so attaching the first time happens only here.
import { useState } from 'react';
import { webSerial } from '../transbank/port';
import { connectFromSettings } from '../transbank/usbProvider';
import { failureText } from './failureText';
import type { PageActions } from './pageActions';
import { type Notice, NoticeLine, Step } from './parts';

export function hasWebSerial(): boolean {
  return webSerial() !== null;
}

export const NOT_CONNECTED =
  'No se pudo conectar al terminal. Revisa que esté encendido, conectado por USB y en "modo integrado", y elige el puerto "Ingenico" en el selector del navegador.';

export function TransbankUsbSection({ page }: { page: PageActions }) {
  const serial = hasWebSerial();
  const [connecting, setConnecting] = useState(false);
  const [notice, setNotice] = useState<Notice>(null);

  const connect = async () => {
    setConnecting(true);
    try {
      const opened = await connectFromSettings();
      setNotice(opened ? null : { kind: 'err', text: NOT_CONNECTED });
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
