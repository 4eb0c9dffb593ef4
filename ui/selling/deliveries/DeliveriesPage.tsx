// "/pendientes": every paid line that has not reached its customer, grouped by sale under the
// step that is missing, with the action of the branch that has to take it.
import { useCallback, useEffect, useId, useRef, useState } from 'react';
import { Link } from 'react-router';
import { openExternalUrl } from '../../core/api';
import type { User } from '../../core/api/auth';
import { formatDateTime } from '../../core/dates';
import { LoadingPanel } from '../../core/LoadingPanel';
import { formatMoney } from '../../core/money';
import { errorMessage, useSession } from '../../core/session';
import { useToast } from '../../core/Toast';
import { Dialog } from '../Dialog';
import {
  advanceFulfillment,
  deliverSaleItem,
  listPendingDeliveries,
  notifyPickupReady,
  openDtePdf,
  type PendingFilters,
  type PendingLine,
  revertFulfillment,
  type ShipmentData,
} from './api';
import {
  destinationOf,
  groupIntoSections,
  isFinalAction,
  isPrepared,
  mayAct,
  nextAction,
  type OrderGroup,
  orderResultText,
  pickupMessage,
  SECTIONS,
  STEP_NAMES,
  sharedDestinations,
  stepDoneText,
  trackerSteps,
  waitingText,
  whatsappAddress,
} from './steps';
import './deliveries.css';

export const DELIVERIES_FAILED = 'No se pudieron cargar las entregas.';
const STEP_FAILED = 'No se pudo registrar el cambio.';

interface Actions {
  user: User;
  busyKey: string | null;
  /** Sends the next step of one line; a shipment brings its courier data. */
  advance: (line: PendingLine, shipment?: ShipmentData) => Promise<void>;
  revert: (line: PendingLine) => Promise<void>;
  finishOrder: (group: OrderGroup, shipment?: ShipmentData) => Promise<void>;
  notifyByEmail: (line: PendingLine) => Promise<void>;
  openDocument: (line: PendingLine) => Promise<void>;
  askShipment: (onSend: (shipment: ShipmentData) => void, shared: boolean) => void;
  shared: Set<string>;
}

export function DeliveriesPage() {
  const { user, selectedBranchId } = useSession();
  const toast = useToast();
  const [search, setSearch] = useState('');
  const [method, setMethod] = useState<'' | 'pickup' | 'shipping'>('');
  const [channel, setChannel] = useState<'' | 'pos' | 'online'>('');
  const [lines, setLines] = useState<PendingLine[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busyKey, setBusyKey] = useState<string | null>(null);
  const [shipmentForm, setShipmentForm] = useState<{ onSend: (s: ShipmentData) => void; shared: boolean } | null>(null);
  const request = useRef(0);
  const isOwner = user?.role === 'owner';

  const load = useCallback(
    async (quiet = false) => {
      const mine = ++request.current;
      const filters: PendingFilters = {
        delivery_method: method || null,
        channel: channel || null,
        search: search.trim() || null,
        pickup_branch_id: isOwner ? selectedBranchId : null,
      };
      if (!quiet) setLines(null);
      setError(null);
      try {
        const answer = await listPendingDeliveries(filters);
        if (mine === request.current) setLines(answer);
      } catch (e) {
        if (mine === request.current) setError(errorMessage(e, DELIVERIES_FAILED));
      }
    },
    [method, channel, search, isOwner, selectedBranchId],
  );

  useEffect(() => {
    void load();
  }, [load]);

  if (!user) return null;

  const send = async (line: PendingLine, step: string, shipment?: ShipmentData) => {
    if (step === 'deliver') await deliverSaleItem(line.sale_id, line.item_id);
    else await advanceFulfillment(line.sale_id, line.item_id, step, shipment);
  };

  const actions: Actions = {
    user,
    busyKey,
    shared: lines ? sharedDestinations(lines) : new Set(),
    async advance(line, shipment) {
      const action = nextAction(line);
      if (!action) return;
      setBusyKey(`line:${line.item_id}`);
      try {
        await send(line, action.step, shipment);
        toast.show(stepDoneText(action.step, line.product_name), 'ok');
      } catch (e) {
        toast.show(errorMessage(e, STEP_FAILED), 'err');
      } finally {
        setBusyKey(null);
        void load(true);
      }
    },
    async revert(line) {
      setBusyKey(`line:${line.item_id}`);
      try {
        await revertFulfillment(line.sale_id, line.item_id);
        toast.show('Listo, volvió a por preparar.', 'ok');
      } catch (e) {
        toast.show(errorMessage(e, 'No se pudo volver atrás.'), 'err');
      } finally {
        setBusyKey(null);
        void load(true);
      }
    },
    async finishOrder(group, shipment) {
      setBusyKey(`order:${group.saleId}`);
      let done = 0;
      let failure: string | null = null;
      let step = 'deliver';
      for (const line of group.lines) {
        const action = nextAction(line);
        if (!action) continue;
        step = action.step;
        try {
          await send(line, action.step, shipment);
          done += 1;
        } catch (e) {
          failure = errorMessage(e, STEP_FAILED);
          break;
        }
      }
      const single = step === 'deliver' ? 'Listo.' : stepDoneText(step, group.lines[0].product_name);
      toast.show(orderResultText(group.lines.length, done, failure, single), failure ? 'err' : 'ok');
      setBusyKey(null);
      void load(true);
    },
    async notifyByEmail(line) {
      setBusyKey(`mail:${line.item_id}`);
      try {
        const { sent_to } = await notifyPickupReady(line.sale_id, line.item_id);
        toast.show(`Correo enviado a ${sent_to}.`, 'ok');
      } catch (e) {
        toast.show(errorMessage(e, 'No se pudo enviar el correo.'), 'err');
      } finally {
        setBusyKey(null);
      }
    },
    async openDocument(line) {
      setBusyKey(`doc:${line.sale_id}`);
      try {
        await openDtePdf(line.sale_id);
      } catch (e) {
        toast.show(errorMessage(e, 'No se pudo abrir el documento.'), 'err');
      } finally {
        setBusyKey(null);
      }
    },
    askShipment: (onSend, shared) => setShipmentForm({ onSend, shared }),
  };

  const sections = lines ? groupIntoSections(lines) : [];
  const count = (predicate: (line: PendingLine) => boolean) => (lines ?? []).filter(predicate).length;

  return (
    <div className="deliveries-page">
      <header>
        <h1>Pendientes de entrega</h1>
        <p className="deliveries-muted">
          Todo lo que está pagado y aún no llega a manos de la clienta, ordenado por lo que falta hacer.
        </p>
      </header>
      <div className="deliveries-filters">
        <input
          type="search"
          aria-label="Buscar cliente, número de pedido, producto…"
          placeholder="Buscar cliente, número de pedido, producto…"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        <select
          aria-label="Modalidad"
          value={method}
          onChange={(event) => setMethod(event.target.value as typeof method)}
        >
          <option value="">Todas las modalidades</option>
          <option value="pickup">Solo retiros</option>
          <option value="shipping">Solo envíos</option>
        </select>
        <select
          aria-label="Canal"
          value={channel}
          onChange={(event) => setChannel(event.target.value as typeof channel)}
        >
          <option value="">Todos los canales</option>
          <option value="online">Solo online</option>
          <option value="pos">Solo presencial</option>
        </select>
      </div>
      <dl className="deliveries-counters">
        <div>
          <dt>Total pendientes</dt>
          <dd>{count(() => true)}</dd>
        </div>
        <div>
          <dt>Retiro en sucursal</dt>
          <dd>{count((l) => l.delivery_method === 'pickup')}</dd>
        </div>
        <div>
          <dt>Envío a domicilio</dt>
          <dd>{count((l) => l.delivery_method === 'shipping')}</dd>
        </div>
        <div>
          <dt>Origen online</dt>
          <dd>{count((l) => l.channel === 'online')}</dd>
        </div>
      </dl>
      <LoadingPanel loading={lines === null && error === null} error={error} onRetry={() => void load()} rows={4}>
        {lines && lines.length === 0 ? (
          <div className="deliveries-empty">
            <p>Sin entregas pendientes.</p>
            <p className="deliveries-muted">
              Todo lo pagado ya llegó a su destino. Cuando entre un pedido nuevo aparece acá.
            </p>
          </div>
        ) : (
          sections.map((section) => {
            if (section.groups.length === 0) return null;
            const meta = SECTIONS.find((s) => s.step === section.step);
            const n = section.groups.length;
            return (
              <section key={section.step} className="deliveries-section" aria-labelledby={`section-${section.step}`}>
                <h2 id={`section-${section.step}`}>
                  {meta?.title} <span className="deliveries-muted">{`${n}${n === 1 ? ' pedido' : ' pedidos'}`}</span>
                </h2>
                <p className="deliveries-muted">{meta?.hint}</p>
                {section.groups.map((group) =>
                  group.lines.length === 1 ? (
                    <LineCard key={group.saleId} line={group.lines[0]} actions={actions} />
                  ) : (
                    <OrderCard key={group.saleId} group={group} actions={actions} />
                  ),
                )}
              </section>
            );
          })
        )}
      </LoadingPanel>
      {shipmentForm && (
        <ShipmentDialog
          shared={shipmentForm.shared}
          onClose={() => setShipmentForm(null)}
          onSend={(shipment) => {
            setShipmentForm(null);
            shipmentForm.onSend(shipment);
          }}
        />
      )}
    </div>
  );
}

function Tracker({ line, inOrder }: { line: PendingLine; inOrder: boolean }) {
  const steps = trackerSteps(line);
  const shown = inOrder ? steps.slice(0, -1) : steps;
  return (
    <ol className="deliveries-tracker" aria-label="Estado de la entrega">
      {shown.map((step) => (
        <li
          key={step}
          aria-current={step === line.fulfillment_step ? 'step' : undefined}
          className={step === line.fulfillment_step ? 'deliveries-tracker__current' : undefined}
        >
          {STEP_NAMES[step]}
        </li>
      ))}
    </ol>
  );
}

function DocumentButton({ line, actions }: { line: PendingLine; actions: Actions }) {
  if (line.dte_folio === null || line.dte_folio === undefined) return null;
  const busy = actions.busyKey === `doc:${line.sale_id}`;
  const name = line.dte_type === 33 || line.dte_type === 34 ? 'Factura' : 'Boleta';
  return (
    <button
      type="button"
      title="Abre el documento para imprimirlo y ponerlo en el paquete"
      disabled={busy}
      onClick={() => void actions.openDocument(line)}
    >
      {busy ? 'Abriendo…' : `${name} #${line.dte_folio}`}
    </button>
  );
}

function Destination({ line }: { line: PendingLine }) {
  if (line.delivery_method === 'pickup') {
    return <p>Retiro en sucursal · {line.pickup_branch_name ?? 'Sin sucursal'}</p>;
  }
  if (line.delivery_method === 'shipping') {
    return (
      <p>
        Envío a domicilio · {line.shipping_address || 'Sin dirección'}
        {(line.shipping_cost ?? 0) > 0 && ` · Envío aprox ${formatMoney(line.shipping_cost ?? 0)} (cobrar al entregar)`}
      </p>
    );
  }
  return <p>Sin modalidad</p>;
}

function LineCard({ line, actions, inOrder = false }: { line: PendingLine; actions: Actions; inOrder?: boolean }) {
  const action = nextAction(line);
  const allowed = mayAct(line, actions.user);
  const busy = actions.busyKey === `line:${line.item_id}`;
  const steps = trackerSteps(line);
  const previous = steps[steps.indexOf(line.fulfillment_step ?? '') - 1];
  const canRevert = allowed && (line.fulfillment_step === 'packed' || line.fulfillment_step === 'ready') && previous;
  const showAction = action && !(inOrder && isFinalAction(action));
  const prepared = isPrepared(line);

  const run = () => {
    if (!action) return;
    if (action.step === 'shipped') actions.askShipment((shipment) => void actions.advance(line, shipment), false);
    else void actions.advance(line);
  };

  return (
    <article className="deliveries-card" aria-label={`${line.quantity}× ${line.product_name}`}>
      <h3>
        {line.quantity}× {line.product_name}{' '}
        {line.channel === 'online' && (
          <span className="deliveries-badge" title={`Pedido web ${line.external_order_number ?? ''}`}>
            Online
          </span>
        )}
      </h3>
      <p className="deliveries-muted">
        {[
          line.product_sku,
          formatMoney(line.line_total),
          ...Object.entries(line.personalization_info ?? {}).map(([label, value]) => `${label} ${value}`),
        ]
          .filter(Boolean)
          .join(' · ')}
        {!inOrder && (
          <>
            {' · '}
            <Link to={`/ventas?sale_id=${line.sale_id}`} title="Abrir la venta (para anularla o ver el pago)">
              Pedido #{line.sale_number}
            </Link>
            {line.external_order_number && ` · ${line.external_order_number}`} · {formatDateTime(line.sale_created_at)}
          </>
        )}
      </p>
      {!inOrder && <DocumentButton line={line} actions={actions} />}
      <Tracker line={line} inOrder={inOrder} />
      <div className="deliveries-actions">
        {canRevert && (
          <button type="button" disabled={busy} onClick={() => void actions.revert(line)}>
            Volver a {STEP_NAMES[previous]}
          </button>
        )}
        {showAction &&
          (allowed ? (
            <button type="button" className="deliveries-primary" disabled={busy} onClick={run}>
              {busy ? action.sending : action.button}
            </button>
          ) : (
            <p className="deliveries-muted">{waitingText(line)}</p>
          ))}
        {line.fulfillment_step === 'ready' && <NotifyButtons line={line} actions={actions} />}
      </div>
      {Object.keys(line.personalization_work ?? {}).length > 0 && (
        <div className="deliveries-work">
          <p>
            {prepared
              ? 'Quedó listo'
              : line.made_to_order
                ? 'Fabricar y grabar antes de entregar'
                : 'Grabar antes de entregar'}
          </p>
          <ul>
            {Object.entries(line.personalization_work ?? {}).map(([label, value]) => (
              <li key={label}>
                {label}: {value}
              </li>
            ))}
          </ul>
        </div>
      )}
      {line.delivery_method === 'pickup' &&
        line.pickup_branch_id !== line.stock_branch_id &&
        line.stock_branch_id !== null &&
        line.stock_branch_id !== undefined && (
          <p className="deliveries-muted">
            Viene desde {line.stock_branch_name ?? line.sale_branch_name}
            {line.fulfillment_step === 'in_transit' && ' · ya salió de ahí'}
          </p>
        )}
      {!inOrder && (
        <>
          <p>
            Cliente: {line.customer_name || '—'}
            {line.customer_phone ? ` · ${line.customer_phone}` : line.customer_rut ? ` · ${line.customer_rut}` : ''}
          </p>
          <Destination line={line} />
        </>
      )}
      {(line.shipping_carrier || line.tracking_code) && (
        <p>Seguimiento: {[line.shipping_carrier, line.tracking_code].filter(Boolean).join(' ')}</p>
      )}
      {line.delivery_notes && <p>Nota: {line.delivery_notes}</p>}
    </article>
  );
}

function NotifyButtons({ line, actions }: { line: PendingLine; actions: Actions }) {
  const toast = useToast();
  const phone = line.customer_phone?.trim();
  const email = line.customer_email?.trim();
  if (!phone && !email) return null;
  const both = Boolean(phone && email);
  const mailing = actions.busyKey === `mail:${line.item_id}`;
  return (
    <>
      {phone && (
        <button
          type="button"
          onClick={() =>
            openExternalUrl(whatsappAddress(phone, pickupMessage(line))).catch(() =>
              toast.show('No se pudo abrir WhatsApp.', 'err'),
            )
          }
        >
          {both ? 'WhatsApp' : 'Avisar a la clienta'}
        </button>
      )}
      {email && (
        <button type="button" disabled={mailing} onClick={() => void actions.notifyByEmail(line)}>
          {mailing ? 'Enviando…' : both ? 'Correo' : 'Avisar por correo'}
        </button>
      )}
    </>
  );
}

function OrderCard({ group, actions }: { group: OrderGroup; actions: Actions }) {
  const first = group.lines[0];
  const total = group.lines.length;
  const prepared = group.lines.filter(isPrepared).length;
  const allPrepared = prepared === total;
  const allAllowed = group.lines.every((line) => mayAct(line, actions.user));
  const last = nextAction(group.lines.find((line) => nextAction(line)) ?? first);
  const busy = actions.busyKey === `order:${group.saleId}`;
  const destination = destinationOf(first);
  const [expanded, setExpanded] = useState(!allPrepared);
  const listId = useId();
  const phoneDigits = first.customer_phone?.replace(/\D/g, '');

  const finish = () => {
    if (!last) return;
    if (last.step === 'shipped') actions.askShipment((shipment) => void actions.finishOrder(group, shipment), true);
    else void actions.finishOrder(group);
  };

  return (
    <article className="deliveries-card deliveries-order" aria-label={`Pedido #${first.sale_number}`}>
      <h3>
        {first.external_order_number ? `Pedido web ${first.external_order_number}` : `Pedido #${first.sale_number}`}
      </h3>
      <p>
        {first.customer_name || 'Sin cliente'}
        {phoneDigits && (
          <>
            {' · '}
            <a href={`https://wa.me/${phoneDigits}`} title={`WhatsApp a ${first.customer_phone}`}>
              WhatsApp
            </a>
          </>
        )}
        {first.customer_email && (
          <>
            {' · '}
            <a href={`mailto:${first.customer_email}`} title={`Escribir a ${first.customer_email}`}>
              Correo
            </a>
          </>
        )}
      </p>
      <p className={allPrepared ? 'deliveries-highlight' : undefined}>
        {prepared} de {total} productos preparados ·{' '}
        <Link to={`/ventas?sale_id=${first.sale_id}`} title="Abrir la venta (para anularla o ver el pago)">
          Pedido #{first.sale_number}
        </Link>{' '}
        · {formatDateTime(first.sale_created_at)}
      </p>
      <DocumentButton line={first} actions={actions} />
      <Destination line={first} />
      {destination && actions.shared.has(destination) && (
        <p className="deliveries-warning">
          Hay otro pedido que va al mismo destino. Si los mandas en un paquete, despacha primero este y usa el mismo
          seguimiento en el otro.
        </p>
      )}
      <button type="button" aria-expanded={expanded} aria-controls={listId} onClick={() => setExpanded(!expanded)}>
        {expanded ? 'Ocultar productos' : 'Ver productos'}
      </button>
      <div id={listId} hidden={!expanded}>
        {group.lines.map((line) => (
          <LineCard key={line.item_id} line={line} actions={actions} inOrder />
        ))}
      </div>
      <div className="deliveries-actions">
        {allPrepared && allAllowed && last && isFinalAction(last) ? (
          <button type="button" className="deliveries-primary" disabled={busy} onClick={finish}>
            {busy ? last.sending : last.button}
          </button>
        ) : (
          !allPrepared && <p className="deliveries-muted">Faltan {total - prepared} por preparar</p>
        )}
      </div>
    </article>
  );
}

function ShipmentDialog({
  shared,
  onSend,
  onClose,
}: {
  shared: boolean;
  onSend: (shipment: ShipmentData) => void;
  onClose: () => void;
}) {
  const ids = useId();
  const [carrier, setCarrier] = useState('');
  const [tracking, setTracking] = useState('');
  return (
    <Dialog title="Anotar el despacho" onClose={onClose}>
      <form
        className="deliveries-form"
        onSubmit={(event) => {
          event.preventDefault();
          onSend({ shipping_carrier: carrier.trim() || null, tracking_code: tracking.trim() || null });
        }}
      >
        <label htmlFor={`${ids}-carrier`}>Courier</label>
        <input
          id={`${ids}-carrier`}
          placeholder="Starken, Blue Express…"
          value={carrier}
          onChange={(e) => setCarrier(e.target.value)}
        />
        <label htmlFor={`${ids}-tracking`}>Número de seguimiento</label>
        <input
          id={`${ids}-tracking`}
          placeholder={shared ? 'Opcional · el mismo para todas' : 'Opcional'}
          value={tracking}
          onChange={(e) => setTracking(e.target.value)}
        />
        <div className="sales-dialog__actions">
          <button type="button" onClick={onClose}>
            Cancelar
          </button>
          <button type="submit">Anotar el despacho</button>
        </div>
      </form>
    </Dialog>
  );
}
