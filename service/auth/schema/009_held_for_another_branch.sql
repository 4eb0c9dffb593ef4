-- step: held for another branch (9)

-- Step 9 comes with a branch being built alongside this one; this empty file only keeps the
-- numbers without a gap until then, and goes when that branch is merged in (two names for one
-- step stop the service at start, so a merge cannot keep both). Do not open a database you keep
-- with a build that has this file: it would record step 9 as done without its tables.
