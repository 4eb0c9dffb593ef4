-- step: product details and stored pictures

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
