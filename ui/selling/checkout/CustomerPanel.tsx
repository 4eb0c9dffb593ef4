// Who the sale is for: the customer picker, the linked customer's card, and the document data.
import { useEffect, useRef, useState } from 'react';
import { type Company, type CustomerRecord, searchCustomers } from '../../core/api';
import { isValidRut } from '../../core/rut';
import { birthdayText, lastPurchaseText, purchasesText } from './customerText';
import { NewCustomerDialog } from './NewCustomerDialog';
import type { Customer, DocumentData, DocumentType } from './types';

export const CUSTOMER_SEARCH_DELAY_MS = 250;
export const CUSTOMER_SEARCH_LIMIT = 8;
export const CUSTOMER_PLACEHOLDER = '¿Tienes cliente? RUT, nombre, email o teléfono…';

function CustomerPicker({
  company,
  sellerId,
  onLink,
}: {
  company: Company | null;
  sellerId: number | null;
  onLink: (customer: Customer) => void;
}) {
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<CustomerRecord[] | null>(null);
  const [open, setOpen] = useState(false);
  const [creating, setCreating] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const text = query.trim();
    if (text.length < 2) {
      setResults(null);
      return;
    }
    let current = true;
    const timer = setTimeout(() => {
      searchCustomers(text, CUSTOMER_SEARCH_LIMIT).then(
        (found) => {
          if (current) setResults(found);
        },
        () => {
          if (current) setResults([]);
        },
      );
    }, CUSTOMER_SEARCH_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [query]);

  useEffect(() => {
    if (!open) return;
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [open]);

  const shown = open && results !== null && query.trim().length >= 2;
  return (
    <div className="checkout-customer__search" ref={box}>
      <input
        type="search"
        aria-label="Cliente"
        placeholder={CUSTOMER_PLACEHOLDER}
        value={query}
        autoComplete="off"
        onFocus={() => setOpen(true)}
        onChange={(event) => {
          setQuery(event.currentTarget.value);
          setOpen(true);
        }}
      />
      {shown && results && (
        <div className="checkout-customer__results">
          {results.length === 0 ? (
            <div className="checkout-customer__none">
              <p>No se encontró ningún cliente con "{query.trim()}".</p>
              <button type="button" className="checkout-link-button" onClick={() => setCreating(query)}>
                Registrar como cliente nuevo
              </button>
            </div>
          ) : (
            <>
              <ul aria-label="Clientes encontrados" className="checkout-customer__list">
                {results.map((customer) => (
                  <li key={customer.id}>
                    <button
                      type="button"
                      onClick={() => {
                        onLink(customer);
                        setQuery('');
                        setResults(null);
                        setOpen(false);
                      }}
                    >
                      <strong>{customer.full_name}</strong>
                      <span>{customer.rut ? `RUT ${customer.rut}` : 'Sin RUT'}</span>
                      {customer.email && <span>{customer.email}</span>}
                      {customer.phone && <span>{customer.phone}</span>}
                      {purchasesText(customer.purchase_count) && <span>{purchasesText(customer.purchase_count)}</span>}
                      {customer.notes && <small>{customer.notes}</small>}
                    </button>
                  </li>
                ))}
              </ul>
              <button type="button" className="checkout-link-button" onClick={() => setCreating(query)}>
                Registrar cliente nuevo
              </button>
            </>
          )}
        </div>
      )}
      {creating !== null && (
        <NewCustomerDialog
          query={creating}
          company={company}
          sellerId={sellerId}
          onClose={() => setCreating(null)}
          onCreated={(customer) => {
            setCreating(null);
            setQuery('');
            setResults(null);
            setOpen(false);
            onLink(customer);
          }}
        />
      )}
    </div>
  );
}

function LinkedCustomerCard({ customer, onUnlink }: { customer: Customer; onUnlink: () => void }) {
  const lines = [
    customer.rut ? `RUT ${customer.rut}` : 'Sin RUT',
    customer.email,
    customer.phone,
    purchasesText(customer.purchase_count),
    lastPurchaseText(customer.last_purchase_at),
  ].filter((line): line is string => typeof line === 'string' && line !== '');
  const birthday = birthdayText(customer.birthday);
  return (
    <section className="checkout-customer__card" aria-label="Cliente vinculado">
      <strong>{customer.full_name}</strong>
      {lines.map((line) => (
        <span key={line}>{line}</span>
      ))}
      {birthday && <span className="checkout-customer__birthday">{birthday}</span>}
      {customer.notes && <small>{customer.notes}</small>}
      <button
        type="button"
        className="checkout-customer__unlink"
        aria-label="Desvincular este cliente de la venta"
        title="Desvincular este cliente de la venta"
        onClick={onUnlink}
      >
        ×
      </button>
    </section>
  );
}

function DocumentEditor({
  document,
  onChange,
}: {
  document: DocumentData;
  onChange: (patch: Partial<DocumentData>) => void;
}) {
  const invoice = document.type === 'factura';
  const rutWarning = document.rut.trim() !== '' && !isValidRut(document.rut);
  return (
    <div className="checkout-document__editor">
      <label className="checkout-field">
        <span>{invoice ? 'RUT empresa (requerido)' : 'RUT (ej: 12.345.678-9)'}</span>
        <input value={document.rut} onChange={(event) => onChange({ rut: event.currentTarget.value })} />
      </label>
      {rutWarning && <p className="checkout-error">RUT inválido. Revisa el dígito verificador (ej: 12.345.678-5).</p>}
      <label className="checkout-field">
        <span>{invoice ? 'Razón social (requerido)' : 'Nombre o razón social'}</span>
        <input value={document.name} onChange={(event) => onChange({ name: event.currentTarget.value })} />
      </label>
      {invoice && (
        <>
          <label className="checkout-field">
            <span>Giro (requerido)</span>
            <input value={document.giro} onChange={(event) => onChange({ giro: event.currentTarget.value })} />
          </label>
          <label className="checkout-field">
            <span>Dirección (requerido)</span>
            <input value={document.address} onChange={(event) => onChange({ address: event.currentTarget.value })} />
          </label>
          <label className="checkout-field">
            <span>Comuna (requerido)</span>
            <input value={document.comuna} onChange={(event) => onChange({ comuna: event.currentTarget.value })} />
          </label>
        </>
      )}
    </div>
  );
}

export interface CustomerPanelProps {
  company: Company | null;
  sellerId: number | null;
  customer: Customer | null;
  document: DocumentData;
  onDocument: (patch: Partial<DocumentData>) => void;
  onLink: (customer: Customer) => void;
  onUnlink: () => void;
}

export function CustomerPanel({
  company,
  sellerId,
  customer,
  document,
  onDocument,
  onLink,
  onUnlink,
}: CustomerPanelProps) {
  const [editorRequested, setEditorRequested] = useState(false);
  const dte = company?.dte_enabled === true;
  const invoices = dte && company?.factura_enabled === true;
  const typed = document.rut.trim() !== '' || document.name.trim() !== '';
  const editorOpen = document.type === 'factura' || editorRequested || (typed && customer === null);

  return (
    <section className="checkout-customer" aria-label="Cliente y documento">
      {!dte && <span className="checkout-customer__label">Cliente</span>}
      {customer ? (
        <LinkedCustomerCard customer={customer} onUnlink={onUnlink} />
      ) : (
        <CustomerPicker company={company} sellerId={sellerId} onLink={onLink} />
      )}
      {dte && (
        <div className="checkout-document">
          {invoices && (
            <fieldset className="checkout-switch" aria-label="Tipo de documento">
              {(['boleta', 'factura'] as DocumentType[]).map((type) => (
                <button
                  key={type}
                  type="button"
                  className="checkout-link-button"
                  aria-pressed={document.type === type}
                  onClick={() => onDocument({ type })}
                >
                  {type === 'boleta' ? 'Boleta' : 'Factura'}
                </button>
              ))}
            </fieldset>
          )}
          {!editorOpen && customer === null && (
            <>
              <p className="checkout-hint">
                Por defecto, la boleta se emite a <strong>consumidor final</strong> (sin RUT).
              </p>
              <button type="button" className="checkout-link-button" onClick={() => setEditorRequested(true)}>
                + Agregar RUT a la boleta
              </button>
            </>
          )}
          {!editorOpen && customer !== null && (
            <>
              <p className="checkout-hint">
                Boleta a nombre de <strong>{document.name || customer.full_name}</strong>
                {document.rut && <span> RUT {document.rut}</span>}
              </p>
              <button type="button" className="checkout-link-button" onClick={() => setEditorRequested(true)}>
                Editar datos del documento
              </button>
            </>
          )}
          {editorOpen && <DocumentEditor document={document} onChange={onDocument} />}
        </div>
      )}
    </section>
  );
}
