-- step: checkout: sales, payments, stock movements, cash sessions, documents, customers

-- The simulated SII's folio ranges, per branch and document type (39 boleta, 33 factura).
CREATE TABLE dte_folio_ranges (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  dte_type INTEGER NOT NULL,
  folio_from INTEGER NOT NULL,
  folio_to INTEGER NOT NULL,
  next_folio INTEGER NOT NULL,
  environment TEXT NOT NULL DEFAULT 'sandbox',
  created_at TEXT NOT NULL,
  CHECK (folio_from <= folio_to)
);
CREATE INDEX dte_folio_ranges_branch ON dte_folio_ranges(branch_id, dte_type);

-- How the simulated SII answers the next emissions (a test can make it fail).
CREATE TABLE sii_simulation (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  fail_next INTEGER NOT NULL DEFAULT 0,
  fail_message TEXT
);
INSERT INTO sii_simulation (id, fail_next) VALUES (1, 0);

-- Public links to a receipt's PDF: only the hash of the token is kept.
CREATE TABLE dte_share_links (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  sale_id INTEGER NOT NULL REFERENCES sales(id),
  token_hash TEXT NOT NULL UNIQUE,
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL
);
