-- step: card_terminals

-- A company's account with a cloud card-terminal provider. Its credentials are kept only sealed
-- with the service key (store/secrets.hpp); the commerce code and the address are not secret.
CREATE TABLE terminal_accounts (
  company_id INTEGER NOT NULL REFERENCES companies(id),
  provider TEXT NOT NULL CHECK (provider IN ('mercado_pago_point', 'transbank_c2c', 'tuu')),
  credentials_sealed BLOB,
  commerce_code TEXT,
  base_url TEXT,
  connected INTEGER NOT NULL DEFAULT 0,
  connected_at TEXT,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (company_id, provider)
);

-- The terminal each branch charges with, per provider: a Mercado Pago Point or Transbank terminal
-- id, or a TUU serial number.
CREATE TABLE terminal_assignments (
  company_id INTEGER NOT NULL REFERENCES companies(id),
  provider TEXT NOT NULL,
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  terminal_id TEXT NOT NULL,
  terminal_label TEXT,
  assigned_at TEXT NOT NULL,
  PRIMARY KEY (company_id, provider, branch_id)
);

-- How the simulated terminal of a branch answers the next charges (set by the test hook).
CREATE TABLE terminal_steering (
  company_id INTEGER NOT NULL REFERENCES companies(id),
  provider TEXT NOT NULL,
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  outcome TEXT NOT NULL CHECK (outcome IN ('approve', 'reject', 'pending', 'stall', 'error_status')),
  delay_ms INTEGER,
  http_status INTEGER,
  failures INTEGER NOT NULL DEFAULT 0,
  message TEXT,
  card TEXT,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (company_id, provider, branch_id)
);

-- One charge sent to a terminal. `public_id` is what the client polls (Mercado Pago's order id,
-- the request key of the others); `client_key` is the charging screen's attempt key, so a retry
-- of the same attempt finds this charge instead of starting a second one. The steering in force
-- at creation is copied here; a final status, once reached, is written and never changes.
CREATE TABLE terminal_payments (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  provider TEXT NOT NULL,
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  terminal_id TEXT NOT NULL,
  public_id TEXT NOT NULL,
  client_key TEXT,
  amount INTEGER NOT NULL CHECK (amount > 0),
  ticket_number TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending'
    CHECK (status IN ('pending', 'in_progress', 'approved', 'rejected', 'cancelled', 'error')),
  authorization_code TEXT,
  operation_number TEXT,
  card_type TEXT,
  card_brand TEXT,
  card_last4 TEXT,
  installments INTEGER,
  message TEXT,
  approved_at TEXT,
  created_at TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  steered_ms INTEGER NOT NULL,
  finished_at TEXT,
  steer_outcome TEXT NOT NULL DEFAULT 'approve',
  steer_delay_ms INTEGER,
  steer_message TEXT,
  steer_card TEXT,
  failures_left INTEGER NOT NULL DEFAULT 0,
  failure_status INTEGER,
  registered_sale_id INTEGER REFERENCES sales(id),
  created_by_user_id INTEGER REFERENCES users(id),
  UNIQUE (company_id, provider, public_id),
  UNIQUE (company_id, provider, client_key)
);
CREATE INDEX terminal_payments_branch ON terminal_payments(company_id, provider, branch_id, status);

-- The Mercado Pago authorisation started by an owner: a random state, kept only as its hash,
-- used once and before it expires, and bound to the company that asked.
CREATE TABLE terminal_oauth_states (
  state_hash TEXT PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  used_at TEXT
);
