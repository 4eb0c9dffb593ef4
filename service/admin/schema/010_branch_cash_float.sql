-- step: cash register: closes, movements, reviews and cash floats

-- Roughly the cash each counter keeps for change; 0 until the owner sets it.
ALTER TABLE branches ADD COLUMN cash_float_amount INTEGER NOT NULL DEFAULT 0 CHECK (cash_float_amount >= 0);
