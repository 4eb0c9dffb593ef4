-- step: accounts

CREATE TABLE idempotency_keys (
  company_id INTEGER NOT NULL REFERENCES companies(id),
  key TEXT NOT NULL,
  request_hash TEXT NOT NULL,
  status_code INTEGER NOT NULL,
  response_body TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (company_id, key)
);
