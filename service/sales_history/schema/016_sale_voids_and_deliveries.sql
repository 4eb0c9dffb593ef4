-- step: sales history: voids, credit notes and pending deliveries

-- A voided sale keeps who voided it, who allowed it and what went back to the customer, so that a
-- repeated void answers the same figures instead of refunding again.
ALTER TABLE sales ADD COLUMN cancelled_at TEXT;
ALTER TABLE sales ADD COLUMN cancelled_by_user_id INTEGER REFERENCES users(id);
ALTER TABLE sales ADD COLUMN cancel_authorized_by_user_id INTEGER REFERENCES users(id);
ALTER TABLE sales ADD COLUMN cancel_authorization_method TEXT;
ALTER TABLE sales ADD COLUMN refund_amount INTEGER;
ALTER TABLE sales ADD COLUMN refund_movement_id INTEGER REFERENCES cash_movements(id);
ALTER TABLE sales ADD COLUMN refund_session_id INTEGER REFERENCES cash_sessions(id);

-- What went back by each payment method. One row per method and sale: never refunded twice.
CREATE TABLE sale_refunds (
  id INTEGER PRIMARY KEY,
  sale_id INTEGER NOT NULL REFERENCES sales(id),
  method TEXT NOT NULL CHECK (method IN ('cash', 'card', 'transfer', 'exchange_credit')),
  amount INTEGER NOT NULL CHECK (amount > 0),
  cash_movement_id INTEGER REFERENCES cash_movements(id),
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL,
  UNIQUE (sale_id, method)
);

-- The drawer's refund of a voided sale names it; a sale has at most one.
ALTER TABLE cash_movements ADD COLUMN sale_id INTEGER REFERENCES sales(id);
CREATE UNIQUE INDEX cash_movements_sale ON cash_movements(sale_id) WHERE sale_id IS NOT NULL;

-- Credit notes (SII type 61). A sale gets at most one note for its void and at most one for a
-- partial return or a correction; a failed note is retried on its own row, never duplicated.
CREATE TABLE credit_notes (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  sale_id INTEGER NOT NULL REFERENCES sales(id),
  kind TEXT NOT NULL CHECK (kind IN ('cancellation', 'partial_return', 'amount_correction')),
  reason TEXT,
  amount INTEGER NOT NULL CHECK (amount > 0),
  status TEXT NOT NULL CHECK (status IN ('emitted', 'failed')),
  folio INTEGER,
  environment TEXT NOT NULL DEFAULT 'sandbox',
  error_message TEXT,
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL,
  emitted_at TEXT
);
CREATE UNIQUE INDEX credit_notes_void ON credit_notes(sale_id) WHERE kind = 'cancellation';
CREATE UNIQUE INDEX credit_notes_partial ON credit_notes(sale_id) WHERE kind <> 'cancellation';
CREATE UNIQUE INDEX credit_notes_folio ON credit_notes(company_id, folio) WHERE folio IS NOT NULL;

CREATE TABLE credit_note_items (
  credit_note_id INTEGER NOT NULL REFERENCES credit_notes(id),
  sale_item_id INTEGER NOT NULL REFERENCES sale_items(id),
  quantity INTEGER NOT NULL CHECK (quantity > 0),
  amount INTEGER NOT NULL CHECK (amount >= 0),
  PRIMARY KEY (credit_note_id, sale_item_id)
);

-- Who a sale was credited to before, and who moved it.
CREATE TABLE sale_seller_changes (
  id INTEGER PRIMARY KEY,
  sale_id INTEGER NOT NULL REFERENCES sales(id),
  from_user_id INTEGER REFERENCES users(id),
  to_user_id INTEGER NOT NULL REFERENCES users(id),
  reason TEXT,
  changed_by_user_id INTEGER NOT NULL REFERENCES users(id),
  changed_at TEXT NOT NULL
);

-- The step a line waiting for delivery has reached; none yet means its first step.
ALTER TABLE sale_items ADD COLUMN fulfillment_step TEXT;
ALTER TABLE sale_items ADD COLUMN delivered_at TEXT;
ALTER TABLE sale_items ADD COLUMN shipping_carrier TEXT;
ALTER TABLE sale_items ADD COLUMN tracking_code TEXT;
