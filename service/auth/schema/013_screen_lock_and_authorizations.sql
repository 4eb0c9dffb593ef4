-- step: screen lock, PIN attempts and owner authorizations

-- Wrong PINs in a row per user. The PIN is short, so the service, not the screen, decides when
-- to stop listening to guesses.
CREATE TABLE pin_failures (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  failures INTEGER NOT NULL,
  last_failed_at TEXT NOT NULL
);

-- A session whose screen was locked (by the timer or by hand) stays locked across a reload until
-- an unlock succeeds. Seen is refreshed now and then, for the session list.
ALTER TABLE auth_sessions ADD COLUMN screen_locked_at TEXT;
ALTER TABLE auth_sessions ADD COLUMN last_seen_at TEXT;

-- A test ceremony that verified a credential is the proof that lets the old one be retired once.
ALTER TABLE webauthn_ceremonies ADD COLUMN proven_at TEXT;
ALTER TABLE webauthn_ceremonies ADD COLUMN proof_used_at TEXT;

-- What a cashier asks the owner to allow, bound to the action, the record and the amount. The
-- cashier's screen polls and later presents `use_token_hash`; the owner's phone opens the other
-- token (in the QR code), so whoever sees the code cannot use the approval.
CREATE TABLE owner_authorizations (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  action_type TEXT NOT NULL,
  action_ref_id INTEGER NOT NULL,
  refund INTEGER NOT NULL DEFAULT 0,
  amount INTEGER,
  description TEXT NOT NULL,
  use_token_hash TEXT NOT NULL UNIQUE,
  approve_token_hash TEXT NOT NULL UNIQUE,
  -- The token handed to the owner who found the request by its short code.
  code_token_hash TEXT UNIQUE,
  short_code TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'denied', 'consumed')),
  requester_user_id INTEGER NOT NULL REFERENCES users(id),
  requester_session_id INTEGER REFERENCES auth_sessions(id),
  requester_label TEXT,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  decided_at TEXT,
  decided_by_user_id INTEGER REFERENCES users(id),
  decided_by_session_id INTEGER REFERENCES auth_sessions(id),
  decided_with TEXT,
  consumed_at TEXT,
  consumed_by_session_id INTEGER REFERENCES auth_sessions(id)
);
CREATE INDEX owner_authorizations_code ON owner_authorizations(company_id, short_code, status);
