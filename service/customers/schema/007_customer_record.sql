-- step: checkout: sales, payments, stock movements, cash sessions, documents, customers

ALTER TABLE customers ADD COLUMN birthday TEXT;
ALTER TABLE customers ADD COLUMN anniversary TEXT;
ALTER TABLE customers ADD COLUMN giro TEXT;
ALTER TABLE customers ADD COLUMN address TEXT;
ALTER TABLE customers ADD COLUMN comuna TEXT;
ALTER TABLE customers ADD COLUMN notes TEXT;
ALTER TABLE customers ADD COLUMN custom_fields TEXT NOT NULL DEFAULT '{}';
ALTER TABLE customers ADD COLUMN opt_in_marketing INTEGER NOT NULL DEFAULT 0;
ALTER TABLE customers ADD COLUMN consent_source TEXT;
ALTER TABLE customers ADD COLUMN attended_by_user_id INTEGER REFERENCES users(id);
ALTER TABLE customers ADD COLUMN points_balance INTEGER NOT NULL DEFAULT 0 CHECK (points_balance >= 0);
ALTER TABLE customers ADD COLUMN is_active INTEGER NOT NULL DEFAULT 1;
