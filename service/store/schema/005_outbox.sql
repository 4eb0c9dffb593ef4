-- step: sign-in, recovery and support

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
