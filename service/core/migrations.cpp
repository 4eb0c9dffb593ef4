/*
 * Creates and upgrades the SQLite schema through an ordered list of numbered steps, and records
 * each applied step in a schema_migrations ledger. schema_version reads the highest recorded
 * version. apply_migrations refuses a database newer than the list, then runs each step not yet
 * recorded, together with its ledger row, in one transaction. Steps are picked by version number
 * alone, so a recorded step is never rerun even if its SQL text changes. New schema therefore
 * belongs in a new step at the end with a higher version.
 */
#include "core/migrations.hpp"

#include <array>

#include <fmt/format.h>

#include "core/clock.hpp"

namespace quelmora::service {

namespace {

// Money columns are whole pesos (INTEGER). Quantities of products sold in bulk are whole
// thousandths of their sale unit; quantities of products sold by unit are whole units.
// Timestamps are UTC text (see clock.hpp). Booleans are 0/1.
constexpr std::array kMigrations{
    Migration{1, "accounts", R"sql(
CREATE TABLE companies (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  display_name TEXT,
  rut TEXT NOT NULL,
  onboarding_completed_at TEXT,
  email_brand_logo_url TEXT,
  pos_provider TEXT,
  transbank_pos_enabled INTEGER NOT NULL DEFAULT 0,
  workshop_enabled INTEGER NOT NULL DEFAULT 0,
  reservations_enabled INTEGER NOT NULL DEFAULT 0,
  gamification_enabled INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE UNIQUE INDEX companies_rut ON companies(rut);

CREATE TABLE branches (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  sells_at_counter INTEGER NOT NULL DEFAULT 1,
  ticket_printer_name TEXT,
  label_printer_name TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX branches_company ON branches(company_id);

CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  email TEXT NOT NULL COLLATE NOCASE UNIQUE,
  full_name TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('owner', 'cashier')),
  default_branch_id INTEGER REFERENCES branches(id),
  is_platform_admin INTEGER NOT NULL DEFAULT 0,
  is_local_account INTEGER NOT NULL DEFAULT 0,
  avatar_url TEXT,
  screen_lock_enabled INTEGER NOT NULL DEFAULT 0,
  screen_lock_timeout_minutes INTEGER NOT NULL DEFAULT 5,
  password_hash TEXT NOT NULL,
  pin_hash TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE INDEX users_company ON users(company_id);

-- Only a hash of each sign-in token is kept: a copy of the database signs nobody in.
CREATE TABLE auth_sessions (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  company_id INTEGER NOT NULL REFERENCES companies(id),
  token_hash TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  revoked_at TEXT,
  revoked_reason TEXT
);
CREATE INDEX auth_sessions_user ON auth_sessions(user_id);

CREATE TABLE idempotency_keys (
  company_id INTEGER NOT NULL REFERENCES companies(id),
  key TEXT NOT NULL,
  request_hash TEXT NOT NULL,
  status_code INTEGER NOT NULL,
  response_body TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (company_id, key)
);
)sql"},
    Migration{2, "catalogue", R"sql(
CREATE TABLE categories (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE (company_id, name)
);

CREATE TABLE variant_groups (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  attribute_name TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX variant_groups_company ON variant_groups(company_id);

CREATE TABLE products (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  sku TEXT,
  barcode TEXT,
  category_id INTEGER REFERENCES categories(id),
  price INTEGER NOT NULL CHECK (price >= 0),
  cost INTEGER NOT NULL DEFAULT 0 CHECK (cost >= 0),
  sale_mode TEXT NOT NULL DEFAULT 'unit' CHECK (sale_mode IN ('unit', 'bulk')),
  sale_unit TEXT,
  track_stock INTEGER NOT NULL DEFAULT 1,
  variant_group_id INTEGER REFERENCES variant_groups(id),
  variant_label TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE UNIQUE INDEX products_company_sku ON products(company_id, sku) WHERE sku IS NOT NULL;
CREATE UNIQUE INDEX products_company_barcode ON products(company_id, barcode) WHERE barcode IS NOT NULL;
CREATE INDEX products_company_category ON products(company_id, category_id);
CREATE INDEX products_variant_group ON products(variant_group_id);

CREATE TABLE product_stock (
  product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  quantity INTEGER NOT NULL DEFAULT 0,
  reserved_quantity INTEGER NOT NULL DEFAULT 0 CHECK (reserved_quantity >= 0),
  PRIMARY KEY (product_id, branch_id)
);
CREATE INDEX product_stock_branch ON product_stock(branch_id);
)sql"},
    Migration{3, "customers", R"sql(
CREATE TABLE customers (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  rut TEXT,
  name TEXT NOT NULL,
  email TEXT,
  phone TEXT,
  created_at TEXT NOT NULL
);
CREATE UNIQUE INDEX customers_company_rut ON customers(company_id, rut) WHERE rut IS NOT NULL;
)sql"},
    Migration{4, "sales", R"sql(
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
)sql"},
    Migration{5, "sign-in, recovery and support", R"sql(
-- Switches and settings of later screens live in `settings` (JSON); the service answers them merged
-- over their defaults (company_fields.cpp), so a company only stores what it changed.
ALTER TABLE companies ADD COLUMN support_access_enabled INTEGER NOT NULL DEFAULT 1;
ALTER TABLE companies ADD COLUMN settings TEXT NOT NULL DEFAULT '{}';

ALTER TABLE users ADD COLUMN screen_lock_method TEXT;
ALTER TABLE users ADD COLUMN recovery_email TEXT;
ALTER TABLE users ADD COLUMN recovery_email_verified_at TEXT;
ALTER TABLE users ADD COLUMN require_mobile_login_approval INTEGER NOT NULL DEFAULT 0;
-- The opaque WebAuthn user handle, made at the first fingerprint registration.
ALTER TABLE users ADD COLUMN webauthn_user_handle TEXT;

-- A renewed token keeps working for a short while, so requests already on their way with it
-- are not refused.
ALTER TABLE auth_sessions ADD COLUMN previous_token_hash TEXT;
ALTER TABLE auth_sessions ADD COLUMN previous_valid_until TEXT;
ALTER TABLE auth_sessions ADD COLUMN device_label TEXT;
ALTER TABLE auth_sessions ADD COLUMN ip TEXT;
ALTER TABLE auth_sessions ADD COLUMN support_access_id INTEGER REFERENCES support_accesses(id);
CREATE INDEX auth_sessions_previous_token ON auth_sessions(previous_token_hash) WHERE previous_token_hash IS NOT NULL;

-- Consecutive failed sign-ins per address (known or not, so the answer never tells which exist).
CREATE TABLE sign_in_failures (
  email TEXT PRIMARY KEY COLLATE NOCASE,
  failures INTEGER NOT NULL,
  last_failed_at TEXT NOT NULL
);

-- A request approved from the user's phone: a pending sign-in now, a screen unlock later. The
-- waiting computer polls with one token; the phone opens the other (in the QR code), so whoever
-- sees the code cannot collect the session.
CREATE TABLE mobile_approvals (
  id INTEGER PRIMARY KEY,
  purpose TEXT NOT NULL CHECK (purpose IN ('login', 'screen_unlock')),
  user_id INTEGER NOT NULL REFERENCES users(id),
  company_id INTEGER NOT NULL REFERENCES companies(id),
  poll_token_hash TEXT NOT NULL UNIQUE,
  approve_token_hash TEXT NOT NULL UNIQUE,
  status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'denied', 'consumed')),
  requester_session_id INTEGER REFERENCES auth_sessions(id),
  requester_label TEXT,
  requester_ip TEXT,
  pushes INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  decided_at TEXT,
  decided_by_session_id INTEGER REFERENCES auth_sessions(id),
  consumed_at TEXT,
  issued_session_id INTEGER REFERENCES auth_sessions(id)
);
CREATE INDEX mobile_approvals_user ON mobile_approvals(user_id, status);

-- Single-use links sent by e-mail; only their hashes are kept.
CREATE TABLE email_tokens (
  id INTEGER PRIMARY KEY,
  purpose TEXT NOT NULL CHECK (purpose IN ('password_reset', 'recovery_login', 'recovery_confirm')),
  user_id INTEGER NOT NULL REFERENCES users(id),
  token_hash TEXT NOT NULL UNIQUE,
  address TEXT NOT NULL,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  used_at TEXT
);
CREATE INDEX email_tokens_user ON email_tokens(user_id, purpose);

-- E-mails and phone notifications the service would send; nothing leaves the machine.
CREATE TABLE outbox (
  id INTEGER PRIMARY KEY,
  channel TEXT NOT NULL CHECK (channel IN ('email', 'push')),
  company_id INTEGER REFERENCES companies(id),
  user_id INTEGER REFERENCES users(id),
  recipient TEXT NOT NULL,
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  link TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX outbox_recipient ON outbox(recipient);

-- Every entry of the maker's staff into a shop.
CREATE TABLE support_accesses (
  id INTEGER PRIMARY KEY,
  platform_admin_user_id INTEGER NOT NULL REFERENCES users(id),
  target_company_id INTEGER NOT NULL REFERENCES companies(id),
  acting_user_id INTEGER NOT NULL REFERENCES users(id),
  reason TEXT,
  started_at TEXT NOT NULL,
  ended_at TEXT
);
CREATE INDEX support_accesses_started ON support_accesses(started_at);

CREATE TABLE webauthn_credentials (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  credential_id TEXT NOT NULL UNIQUE,
  public_key TEXT NOT NULL,  -- the COSE_Key, Base64url
  algorithm INTEGER NOT NULL,
  sign_count INTEGER NOT NULL DEFAULT 0,
  transports TEXT,
  device_name TEXT,
  created_at TEXT NOT NULL,
  last_used_at TEXT
);
CREATE INDEX webauthn_credentials_user ON webauthn_credentials(user_id);

-- One challenge per ceremony, bound to its purpose, its user and (for approvals) the request it
-- approves; used at most once.
CREATE TABLE webauthn_ceremonies (
  id INTEGER PRIMARY KEY,
  ceremony_id TEXT NOT NULL UNIQUE,
  purpose TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id),
  challenge TEXT NOT NULL,
  target_token_hash TEXT,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  used_at TEXT
);
)sql"},
    Migration{6, "product details and stored pictures", R"sql(
ALTER TABLE products ADD COLUMN brand TEXT;
ALTER TABLE products ADD COLUMN image_url TEXT;
ALTER TABLE products ADD COLUMN size TEXT;
ALTER TABLE products ADD COLUMN measurement_value REAL;
ALTER TABLE products ADD COLUMN measurement_unit TEXT;

-- Uploaded pictures, served back under an unguessable name. Their type was read from their
-- first bytes, never from the name they were sent with.
CREATE TABLE stored_images (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  purpose TEXT NOT NULL CHECK (purpose IN ('avatar')),
  company_id INTEGER NOT NULL REFERENCES companies(id),
  user_id INTEGER REFERENCES users(id),
  content_type TEXT NOT NULL,
  bytes BLOB NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX stored_images_user ON stored_images(user_id, purpose);
)sql"},
    Migration{7, "checkout: sales, payments, stock movements, cash sessions, documents, customers", R"sql(
-- A sale keeps what it was created with (prices, discounts, document data, delivery) so that what
-- was charged can always be shown again, whatever the catalogue or the customer says later.
ALTER TABLE sales ADD COLUMN created_by_user_id INTEGER REFERENCES users(id);
ALTER TABLE sales ADD COLUMN subtotal INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN global_discount INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN discount_value REAL NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN discount_type TEXT NOT NULL DEFAULT 'amount';
ALTER TABLE sales ADD COLUMN points_redeemed INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN points_discount INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN points_earned INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN payment_method TEXT;
ALTER TABLE sales ADD COLUMN document_type TEXT NOT NULL DEFAULT 'boleta';
ALTER TABLE sales ADD COLUMN skip_dte INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN skip_dte_reason TEXT;
ALTER TABLE sales ADD COLUMN customer_rut TEXT;
ALTER TABLE sales ADD COLUMN customer_name TEXT;
ALTER TABLE sales ADD COLUMN customer_giro TEXT;
ALTER TABLE sales ADD COLUMN customer_address TEXT;
ALTER TABLE sales ADD COLUMN customer_comuna TEXT;
ALTER TABLE sales ADD COLUMN delivery_method TEXT;
ALTER TABLE sales ADD COLUMN pickup_branch_id INTEGER REFERENCES branches(id);
ALTER TABLE sales ADD COLUMN shipping_address TEXT;
ALTER TABLE sales ADD COLUMN shipping_cost INTEGER;
ALTER TABLE sales ADD COLUMN cash_session_id INTEGER REFERENCES cash_sessions(id);
ALTER TABLE sales ADD COLUMN pos_voucher TEXT;
ALTER TABLE sales ADD COLUMN rejected_at TEXT;
-- The simulated SII's answer: dte_status 'emitted' or 'failed', its environment and message.
ALTER TABLE sales ADD COLUMN dte_environment TEXT;
ALTER TABLE sales ADD COLUMN dte_error_message TEXT;
ALTER TABLE sales ADD COLUMN dte_emitted_at TEXT;
-- A folio is handed out once per document type in a company, whatever happens concurrently.
CREATE UNIQUE INDEX sales_dte_folio ON sales(company_id, dte_type, dte_folio) WHERE dte_folio IS NOT NULL;
CREATE INDEX sales_customer ON sales(customer_id);

-- Bulk lines keep their quantity in thousandths of the sale unit (see the note above).
ALTER TABLE sale_items ADD COLUMN item_type TEXT NOT NULL DEFAULT 'catalog' CHECK (item_type IN ('catalog', 'open'));
ALTER TABLE sale_items ADD COLUMN is_bulk INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sale_items ADD COLUMN sale_unit TEXT;
ALTER TABLE sale_items ADD COLUMN gross INTEGER;
ALTER TABLE sale_items ADD COLUMN discount_value REAL NOT NULL DEFAULT 0;
ALTER TABLE sale_items ADD COLUMN discount_type TEXT NOT NULL DEFAULT 'amount';
-- Sold although the system counted no stock: kept so that a recount can find the product.
ALTER TABLE sale_items ADD COLUMN sell_without_stock INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sale_items ADD COLUMN delivery_status TEXT NOT NULL DEFAULT 'delivered';
ALTER TABLE sale_items ADD COLUMN delivery_notes TEXT;

ALTER TABLE sale_payments ADD COLUMN note TEXT;
ALTER TABLE sale_payments ADD COLUMN card_type TEXT;

-- Every change of a branch's stock, with its cause. A sale moves stock once per line, when its
-- payment is confirmed.
CREATE TABLE stock_movements (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  quantity_change INTEGER NOT NULL,
  reason TEXT NOT NULL,
  sale_id INTEGER REFERENCES sales(id),
  sale_item_id INTEGER REFERENCES sale_items(id),
  sold_without_stock INTEGER NOT NULL DEFAULT 0,
  user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL
);
CREATE INDEX stock_movements_product ON stock_movements(product_id, branch_id);
CREATE UNIQUE INDEX stock_movements_sale_item ON stock_movements(sale_item_id, reason) WHERE sale_item_id IS NOT NULL;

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

ALTER TABLE customers ADD COLUMN birthday TEXT;
ALTER TABLE customers ADD COLUMN anniversary TEXT;
ALTER TABLE customers ADD COLUMN giro TEXT;
ALTER TABLE customers ADD COLUMN address TEXT;
ALTER TABLE customers ADD COLUMN comuna TEXT;
ALTER TABLE customers ADD COLUMN notes TEXT;
ALTER TABLE customers ADD COLUMN custom_fields TEXT NOT NULL DEFAULT '{}';
ALTER TABLE customers ADD COLUMN opt_in_marketing INTEGER NOT NULL DEFAULT 0;
ALTER TABLE customers ADD COLUMN consent_source TEXT;
ALTER TABLE customers ADD COLUMN attended_by_user_id INTEGER REFERENCES users(id);
ALTER TABLE customers ADD COLUMN points_balance INTEGER NOT NULL DEFAULT 0 CHECK (points_balance >= 0);
ALTER TABLE customers ADD COLUMN is_active INTEGER NOT NULL DEFAULT 1;
)sql"},
};

// The ledger is not itself a step. It is created with IF NOT EXISTS before any version is read, so
// calling this on every open does no harm, and a brand-new file reads as version 0.
void ensure_ledger(Db& db) {
  // Only version is read back by the code here. name and applied_at, taken from the step and
  // now_iso, are kept for people inspecting the file.
  db.exec(R"sql(
CREATE TABLE IF NOT EXISTS schema_migrations (
  version INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  applied_at TEXT NOT NULL
))sql");
}

}  // namespace

// The steps in ascending version order, 1 through 7. Besides tables, they carry rules the database
// enforces on its own. Partial unique indexes keep SKUs, barcodes and customer RUTs unique per
// company only where present. cash_sessions_one_open allows one open drawer per branch, and
// stock_movements_sale_item allows one movement per sale line and reason. sales_dte_folio keeps
// folios unique per company and document type, and sii_simulation is pinned to its single row with
// id = 1.
std::span<const Migration> all_migrations() { return kMigrations; }

int schema_version(Db& db) {
  ensure_ledger(db);
  // MAX over an empty ledger is NULL, and COALESCE turns it into 0, so a new database counts every
  // step as pending. The version is the highest recorded, not a count: a ledger holding 1, 2 and 5
  // reports 5.
  return static_cast<int>(db.scalar("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").value_or(0));
}

int apply_migrations(Db& db) {
  // The newest step this service knows, read from the last element. This relies on the list being
  // in ascending order, and today it is 7.
  const int known = kMigrations.back().version;
  const int current = schema_version(db);
  // For example, a file that records version 9 gives 9 > 7 and is refused before any step runs, so
  // this service writes nothing into a schema newer than its own.
  if (current > known) {
    throw DbError(SQLITE_ERROR, fmt::format("the database has schema version {}, newer than this service's {}; "
                                            "use a newer service or another database file",
                                            current, known));
  }
  // Counts only the steps run in this call: 7 on a new file, 0 on one already at the newest
  // version.
  int applied = 0;
  // Steps run in list order, so each runs after every lower version it builds on, such as step 5
  // altering tables made in step 1.
  for (const Migration& m : kMigrations) {
    // One transaction per step. Steps committed before a failure stay committed, and a later call
    // starts again at the first version still missing from the ledger.
    Transaction tx(db);
    // Checked inside the write transaction: two services opening the same file at once
    // cannot both apply the same step.
    if (db.scalar("SELECT 1 FROM schema_migrations WHERE version = ?", m.version)) continue;
    // The step's script holds several statements and goes through exec. Its changes and the ledger
    // row below are committed together by tx.commit().
    db.exec(m.sql);
    // version is the ledger's primary key, so recording a version twice fails in the database as
    // well as being skipped by the check above.
    db.run("INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)", m.version, m.name,
           now_iso());
    // Commit is reached only after both the script and the ledger insert succeed. An exception
    // from either leaves this step uncommitted and stops the loop.
    tx.commit();
    // Incremented only after the commit, so the returned count never includes a step that failed.
    ++applied;
  }
  return applied;
}

}  // namespace quelmora::service
