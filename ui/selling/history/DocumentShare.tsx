// Sending an emitted document to the customer: by e-mail through the service, or as a link in a
// WhatsApp message opened outside the application.
import { useId, useState } from 'react';
import { createDteShareLink, openExternalUrl } from '../../core/api';
import { errorMessage } from '../../core/session';
import { useToast } from '../../core/Toast';
import { splitPhone } from '../checkout/NewCustomerDialog';
import { emailSaleDte, type SaleDetail } from './api';

/** The number WhatsApp is addressed to: a full international number as it is, else a Chilean one. */
export function whatsappNumber(digits: string): string {
  const only = digits.replace(/\D/g, '');
  return only.length > 9 ? only : `56${only}`;
}

export function DocumentShare({ sale, docLower }: { sale: SaleDetail; docLower: string }) {
  const ids = useId();
  const toast = useToast();
  const [open, setOpen] = useState<'email' | 'whatsapp' | null>(null);
  const [email, setEmail] = useState(sale.customer_email ?? '');
  const [phone, setPhone] = useState(() => (sale.customer_phone ? splitPhone(sale.customer_phone).digits : ''));
  const [busy, setBusy] = useState<'email' | 'chat' | 'nobody' | null>(null);

  const sendEmail = async () => {
    const to = email.trim();
    if (to === '' || busy) return;
    setBusy('email');
    try {
      const answer = await emailSaleDte(sale.id, to);
      if (answer.ok) toast.show(`Enviada a ${to}`, 'ok');
      else toast.show(answer.error || 'No se pudo enviar el correo', 'err');
    } catch (error) {
      toast.show(errorMessage(error, 'No se pudo enviar el correo'), 'err');
    } finally {
      setBusy(null);
    }
  };

  const openChat = async (toNumber: boolean) => {
    if (busy) return;
    setBusy(toNumber ? 'chat' : 'nobody');
    try {
      const { public_url } = await createDteShareLink(sale.id);
      const folio = sale.dte_emision?.folio ?? sale.dte_folio ?? '';
      const text = `Hola, te comparto tu ${docLower} electrónica N° ${folio}. La puedes ver y descargar aquí: ${public_url}`;
      const target = toNumber ? whatsappNumber(phone) : '';
      await openExternalUrl(`https://wa.me/${target}?text=${encodeURIComponent(text)}`);
      toast.show(
        toNumber
          ? 'Se abrió WhatsApp con el chat del cliente y el mensaje listo — solo falta apretar enviar.'
          : 'Se abrió WhatsApp con el mensaje listo — elige el contacto y envía.',
        'ok',
      );
    } catch {
      toast.show('No se pudo generar el link', 'err');
    } finally {
      setBusy(null);
    }
  };

  return (
    <div className="history-share">
      <button type="button" aria-expanded={open === 'email'} onClick={() => setOpen(open === 'email' ? null : 'email')}>
        Enviar por correo
      </button>
      <button
        type="button"
        aria-expanded={open === 'whatsapp'}
        onClick={() => setOpen(open === 'whatsapp' ? null : 'whatsapp')}
      >
        Enviar por WhatsApp
      </button>
      {open === 'email' && (
        <form
          className="history-share__form"
          onSubmit={(event) => {
            event.preventDefault();
            void sendEmail();
          }}
        >
          <label htmlFor={`${ids}-email`}>Correo del cliente</label>
          <input id={`${ids}-email`} type="email" value={email} onChange={(event) => setEmail(event.target.value)} />
          <button type="submit" disabled={busy !== null || email.trim() === ''}>
            {busy === 'email' ? 'Enviando…' : 'Enviar'}
          </button>
        </form>
      )}
      {open === 'whatsapp' && (
        <div className="history-share__form">
          <label htmlFor={`${ids}-phone`}>Número del cliente</label>
          <span>+56</span>
          <input
            id={`${ids}-phone`}
            inputMode="tel"
            value={phone}
            onChange={(event) => setPhone(event.target.value.replace(/\D/g, ''))}
          />
          <button type="button" disabled={busy !== null || phone === ''} onClick={() => void openChat(true)}>
            {busy === 'chat' ? 'Abriendo…' : 'Abrir chat'}
          </button>
          <button type="button" disabled={busy !== null} onClick={() => void openChat(false)}>
            No tengo el número — abrir WhatsApp y elegir el contacto ahí
          </button>
        </div>
      )}
    </div>
  );
}
