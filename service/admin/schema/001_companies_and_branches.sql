-- step: accounts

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
