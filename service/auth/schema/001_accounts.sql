-- step: accounts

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
