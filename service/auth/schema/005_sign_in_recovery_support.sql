-- step: sign-in, recovery and support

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
