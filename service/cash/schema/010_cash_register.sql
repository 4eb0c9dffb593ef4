-- step: cash register: closes, movements, reviews and cash floats

-- What applied to a session is kept on it at opening: a later change of the company's settings
-- must not change how an open drawer is closed.
ALTER TABLE cash_sessions ADD COLUMN tolerance_amount INTEGER NOT NULL DEFAULT 1000;
ALTER TABLE cash_sessions ADD COLUMN blind_close INTEGER NOT NULL DEFAULT 0;
-- The close, as counted and as the service computed it.
ALTER TABLE cash_sessions ADD COLUMN closing_difference INTEGER;
ALTER TABLE cash_sessions ADD COLUMN closing_kept INTEGER;
ALTER TABLE cash_sessions ADD COLUMN closing_withdrawn INTEGER;
ALTER TABLE cash_sessions ADD COLUMN closing_denominations TEXT;
ALTER TABLE cash_sessions ADD COLUMN closed_by_person TEXT;
ALTER TABLE cash_sessions ADD COLUMN closed_by_person_user_id INTEGER REFERENCES users(id);
ALTER TABLE cash_sessions ADD COLUMN closing_card_sales INTEGER;
ALTER TABLE cash_sessions ADD COLUMN closing_pos_terminal_total INTEGER;
ALTER TABLE cash_sessions ADD COLUMN closing_pos_declared_by_person INTEGER;
ALTER TABLE cash_sessions ADD COLUMN closing_pos_check TEXT;
-- A close waiting for the owner's look, until acknowledged.
ALTER TABLE cash_sessions ADD COLUMN review_flag INTEGER NOT NULL DEFAULT 0;
ALTER TABLE cash_sessions ADD COLUMN review_source TEXT;
ALTER TABLE cash_sessions ADD COLUMN review_acked_at TEXT;
ALTER TABLE cash_sessions ADD COLUMN review_acked_by_user_id INTEGER REFERENCES users(id);
ALTER TABLE cash_sessions ADD COLUMN review_ack_note TEXT;
CREATE INDEX cash_sessions_branch_closed ON cash_sessions(branch_id, status, closed_at);
CREATE INDEX cash_sessions_review ON cash_sessions(company_id, review_flag, closed_at);

-- Cash put into or taken out of an open drawer by hand.
CREATE TABLE cash_movements (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  session_id INTEGER NOT NULL REFERENCES cash_sessions(id),
  kind TEXT NOT NULL CHECK (kind IN ('deposit', 'withdrawal')),
  amount INTEGER NOT NULL CHECK (amount > 0),
  reason TEXT,
  destination TEXT,
  from_location TEXT,
  handed_to TEXT,
  handed_to_user_id INTEGER REFERENCES users(id),
  recorded_by_person TEXT,
  recorded_by_person_id INTEGER REFERENCES users(id),
  created_by_user_id INTEGER NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL,
  -- The envelope number of cash that stays in someone's custody (safe, bank, another branch).
  folio INTEGER,
  custody_status TEXT
);
CREATE INDEX cash_movements_session ON cash_movements(session_id, id);
CREATE UNIQUE INDEX cash_movements_folio ON cash_movements(company_id, folio) WHERE folio IS NOT NULL;
