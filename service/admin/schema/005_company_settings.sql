-- step: sign-in, recovery and support

-- Switches and settings of later screens live in `settings` (JSON); the service answers them merged
-- over their defaults (company_fields.cpp), so a company only stores what it changed.
ALTER TABLE companies ADD COLUMN support_access_enabled INTEGER NOT NULL DEFAULT 1;
ALTER TABLE companies ADD COLUMN settings TEXT NOT NULL DEFAULT '{}';
