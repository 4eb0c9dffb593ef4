-- step: sign-in helper limits and work done by support

-- Requests of the public sign-in helpers (reset link, recovery link, phone approval), counted in
-- fixed windows per address and per caller. Only hashes of the address or IP address are kept.
CREATE TABLE sign_in_helper_requests (
  helper TEXT NOT NULL,
  scope TEXT NOT NULL CHECK (scope IN ('address', 'caller')),
  subject_hash TEXT NOT NULL,
  window_started_at TEXT NOT NULL,
  requests INTEGER NOT NULL,
  PRIMARY KEY (helper, scope, subject_hash)
);
CREATE INDEX sign_in_helper_requests_window ON sign_in_helper_requests(window_started_at);

-- A sale created in a support session names the logged access: done by the maker's staff on
-- behalf of the owner the session acts as.
ALTER TABLE sales ADD COLUMN support_access_id INTEGER REFERENCES support_accesses(id);
CREATE INDEX sales_support_access ON sales(support_access_id) WHERE support_access_id IS NOT NULL;
