-- step: customers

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
