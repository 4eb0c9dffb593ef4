-- step: sales

CREATE TABLE sales (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  sale_number INTEGER NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('pending_payment', 'paid', 'cancelled', 'payment_rejected')),
  channel TEXT NOT NULL DEFAULT 'pos' CHECK (channel IN ('pos', 'online')),
  customer_id INTEGER REFERENCES customers(id),
  seller_user_id INTEGER REFERENCES users(id),
  total INTEGER NOT NULL CHECK (total >= 0),
  dte_type INTEGER,
  dte_status TEXT,
  dte_folio INTEGER,
  idempotency_key TEXT,
  created_at TEXT NOT NULL,
  paid_at TEXT,
  UNIQUE (company_id, sale_number)
);
CREATE INDEX sales_company_created ON sales(company_id, created_at);
CREATE INDEX sales_branch ON sales(branch_id);

CREATE TABLE sale_items (
  id INTEGER PRIMARY KEY,
  sale_id INTEGER NOT NULL REFERENCES sales(id) ON DELETE CASCADE,
  product_id INTEGER REFERENCES products(id),
  description TEXT NOT NULL,
  quantity INTEGER NOT NULL CHECK (quantity > 0),
  unit_price INTEGER NOT NULL CHECK (unit_price >= 0),
  discount INTEGER NOT NULL DEFAULT 0 CHECK (discount >= 0),
  line_total INTEGER NOT NULL CHECK (line_total >= 0),
  stock_branch_id INTEGER REFERENCES branches(id)
);
CREATE INDEX sale_items_sale ON sale_items(sale_id);
CREATE INDEX sale_items_product ON sale_items(product_id);

CREATE TABLE sale_payments (
  id INTEGER PRIMARY KEY,
  sale_id INTEGER NOT NULL REFERENCES sales(id) ON DELETE CASCADE,
  method TEXT NOT NULL CHECK (method IN ('cash', 'card', 'transfer', 'exchange_credit')),
  amount INTEGER NOT NULL CHECK (amount > 0),
  created_at TEXT NOT NULL
);
CREATE INDEX sale_payments_sale ON sale_payments(sale_id);
