-- step: pickup branches

-- Whether customers may come to the branch to collect what they bought elsewhere. Off until the
-- owner says so: a branch nobody staffs for pickups must not be offered at the counter.
ALTER TABLE branches ADD COLUMN is_pickup_location INTEGER NOT NULL DEFAULT 0;
