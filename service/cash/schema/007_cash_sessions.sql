-- step: checkout: sales, payments, stock movements, cash sessions, documents, customers

-- One drawer per branch: at most one open session at a time.
CREATE TABLE cash_sessions (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'closed')),
  opened_by_user_id INTEGER NOT NULL REFERENCES users(id),
  opened_at TEXT NOT NULL,
  opening_amount INTEGER NOT NULL CHECK (opening_amount >= 0),
  opening_expected INTEGER,
  opening_confirmed INTEGER NOT NULL DEFAULT 0,
  notes TEXT,
  cash_sales_total INTEGER NOT NULL DEFAULT 0,
  cash_sales_count INTEGER NOT NULL DEFAULT 0,
  closed_by_user_id INTEGER REFERENCES users(id),
  closed_at TEXT,
  closing_expected INTEGER,
  closing_declared INTEGER,
  closing_notes TEXT
);
CREATE UNIQUE INDEX cash_sessions_one_open ON cash_sessions(branch_id) WHERE status = 'open';
CREATE INDEX cash_sessions_company ON cash_sessions(company_id, opened_at);
