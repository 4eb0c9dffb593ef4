// Registering a customer at the counter in a few seconds, and linking them to the sale.
import { useEffect, useState } from 'react';
import { type Company, type CustomerRecord, createCustomer, type NewCustomerBody } from '../../core/api';
import { formatRut, rutFieldState } from '../../core/rut';
import { errorMessage } from '../../core/session';
import { trimmedOrNull } from '../../core/text';
import { Dialog } from '../Dialog';
import { newCustomerPrefill } from './customerText';

export const CREATE_CUSTOMER_FAILED = 'No se pudo crear el cliente.';
export const TIP_ROTATION_MS = 6000;

export const DEFAULT_CAPTURE_TIPS = [
  'Pregúntale su nombre mientras pasas los productos.',
  '¿Cumpleaños? Así le puedes tener un regalo en su mes.',
  'Cuéntale que con su correo le llegan los cupones.',
  'Pregúntale qué es lo que más le gusta de la tienda.',
  'Si compra seguido, ofrécele sumar puntos con su RUT.',
];

interface FieldDef {
  key: string;
  label: string;
  type: string;
  options?: string[] | null;
  show_in_pos?: boolean | null;
}

function posFields(company: Company | null): FieldDef[] {
  const defs = company?.customer_field_defs;
  if (!Array.isArray(defs)) return [];
  return (defs as FieldDef[]).filter(
    (def) => def && typeof def.key === 'string' && def.key !== '' && def.show_in_pos === true,
  );
}

function captureTips(company: Company | null): string[] {
  const tips = company?.customer_capture_tips;
  if (!Array.isArray(tips)) return DEFAULT_CAPTURE_TIPS;
  return tips.filter((tip): tip is string => typeof tip === 'string' && tip.trim() !== '');
}

export function splitPhone(phone: string): { code: string; digits: string } {
  const compact = phone.replace(/[\s-]/g, '');
  if (compact.startsWith('+56')) return { code: '+56', digits: compact.slice(3).replace(/\D/g, '') };
  const match = /^(\+\d{1,3})\s+(.*)$/.exec(phone.trim());
  if (match) return { code: match[1], digits: match[2].replace(/\D/g, '') };
  return { code: '+56', digits: compact.replace(/\D/g, '') };
}

export interface NewCustomerDialogProps {
  query: string;
  company: Company | null;
  sellerId: number | null;
  onCreated: (customer: CustomerRecord) => void;
  onClose: () => void;
}

export function NewCustomerDialog({ query, company, sellerId, onCreated, onClose }: NewCustomerDialogProps) {
  const [prefill] = useState(() => newCustomerPrefill(query));
  const [name, setName] = useState(prefill.name);
  const [rut, setRut] = useState(prefill.rut);
  const [phoneCode, setPhoneCode] = useState(() => (prefill.phone ? splitPhone(prefill.phone).code : '+56'));
  const [phoneDigits, setPhoneDigits] = useState(() => (prefill.phone ? splitPhone(prefill.phone).digits : ''));
  const [email, setEmail] = useState(prefill.email);
  const [birthday, setBirthday] = useState('');
  const [custom, setCustom] = useState<Record<string, string>>({});
  const [optIn, setOptIn] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [tipIndex, setTipIndex] = useState(0);

  const fields = posFields(company);
  const tips = captureTips(company);
  useEffect(() => {
    if (tips.length < 2) return;
    const timer = setInterval(() => setTipIndex((n) => n + 1), TIP_ROTATION_MS);
    return () => clearInterval(timer);
  }, [tips.length]);

  const rutState = rutFieldState(rut);
  const rutInvalid = rutState.kind !== 'empty' && rutState.kind !== 'valid';
  const nameMissing = name.trim() === '';

  async function save() {
    if (nameMissing || busy) return;
    setBusy(true);
    setError(null);
    const customFields: Record<string, string> = {};
    for (const [key, value] of Object.entries(custom)) if (value.trim() !== '') customFields[key] = value.trim();
    const digits = phoneDigits.replace(/\D/g, '');
    const body: NewCustomerBody = {
      full_name: name.trim(),
      rut: rutInvalid ? null : trimmedOrNull(rut),
      phone: digits === '' ? null : `${phoneCode.trim()}${digits}`,
      email: trimmedOrNull(email),
      birthday: birthday === '' ? null : birthday,
      custom_fields: customFields,
      opt_in_marketing: optIn,
      consent_source: 'pos',
      attended_by_user_id: sellerId,
    };
    try {
      const created = await createCustomer(body);
      onCreated({ ...created, purchase_count: 0, points_balance: 0 });
    } catch (failure) {
      setError(errorMessage(failure, CREATE_CUSTOMER_FAILED));
      setBusy(false);
    }
  }

  let footer: string | null = null;
  if (nameMissing) footer = 'Escribe al menos el nombre para continuar.';
  else if (rutInvalid) {
    footer = `El RUT no cuadra. ${rutState.kind === 'correctable' ? 'Aplica la corrección de arriba ↑' : 'Revísalo'} o guárdalo sin RUT.`;
  }

  return (
    <Dialog title="Registrar cliente nuevo" onClose={onClose} className="checkout-new-customer">
      <p className="checkout-hint">
        Lo creamos y lo vinculamos a esta venta. Datos completos (factura) se cargan después en Clientes.
      </p>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <label className="checkout-field">
          <span>Nombre *</span>
          <input value={name} onChange={(event) => setName(event.currentTarget.value)} />
        </label>
        <label className="checkout-field">
          <span>
            RUT <small>Opcional</small>
          </span>
          <input
            value={rut}
            placeholder="11.111.111-1"
            onChange={(event) => setRut(formatRut(event.currentTarget.value))}
          />
        </label>
        {rutState.kind === 'empty' && <p className="checkout-hint">Solo necesario si vas a emitir factura.</p>}
        {rutState.kind === 'correctable' && (
          <button type="button" className="checkout-link-button" onClick={() => setRut(rutState.corrected)}>
            Usar {rutState.corrected} (corrige el dígito)
          </button>
        )}
        {rutState.kind === 'unreadable' && <p className="checkout-error">RUT inválido. Revisa el cuerpo.</p>}
        <div className="checkout-field">
          <span>Teléfono</span>
          <div className="checkout-switch">
            <input
              aria-label="Código de país"
              value={phoneCode}
              size={4}
              onChange={(event) => setPhoneCode(event.currentTarget.value)}
            />
            <input
              aria-label="Teléfono"
              inputMode="tel"
              value={phoneDigits}
              onChange={(event) => setPhoneDigits(event.currentTarget.value.replace(/\D/g, ''))}
            />
          </div>
        </div>
        <label className="checkout-field">
          <span>Email</span>
          <input type="email" value={email} onChange={(event) => setEmail(event.currentTarget.value)} />
        </label>
        <label className="checkout-field">
          <span>Cumpleaños</span>
          <input type="date" value={birthday} onChange={(event) => setBirthday(event.currentTarget.value)} />
        </label>
        {fields.length > 0 && (
          <fieldset className="checkout-field">
            <legend>
              Para conocerlo mejor <small>· opcional, no afecta la compra</small>
            </legend>
            {fields.map((field) => (
              <div key={field.key} className="checkout-field">
                <span>{field.label}</span>
                {field.type === 'select' && Array.isArray(field.options) ? (
                  <select
                    aria-label={field.label}
                    value={custom[field.key] ?? ''}
                    onChange={(event) => setCustom({ ...custom, [field.key]: event.currentTarget.value })}
                  >
                    <option value="">—</option>
                    {field.options.map((option) => (
                      <option key={option} value={option}>
                        {option}
                      </option>
                    ))}
                  </select>
                ) : (
                  <input
                    aria-label={field.label}
                    type={field.type === 'number' ? 'number' : field.type === 'date' ? 'date' : 'text'}
                    value={custom[field.key] ?? ''}
                    onChange={(event) => setCustom({ ...custom, [field.key]: event.currentTarget.value })}
                  />
                )}
              </div>
            ))}
          </fieldset>
        )}
        {tips.length > 0 && <p className="checkout-hint checkout-tip">{tips[tipIndex % tips.length]}</p>}
        <label className="checkout-check">
          <input type="checkbox" checked={optIn} onChange={(event) => setOptIn(event.currentTarget.checked)} />
          <span>Acepta recibir cupones y promociones</span>
        </label>
        {footer && <p className="checkout-hint">{footer}</p>}
        {error && (
          <p className="checkout-error" role="alert">
            {error}
          </p>
        )}
        <div className="checkout-actions">
          <button type="button" onClick={onClose}>
            Cancelar
          </button>
          <button type="submit" className="checkout-primary" disabled={busy || nameMissing}>
            {rutInvalid ? 'Guardar sin RUT' : 'Crear y vincular'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
