-- step: product details and stored pictures

ALTER TABLE products ADD COLUMN brand TEXT;
ALTER TABLE products ADD COLUMN image_url TEXT;
ALTER TABLE products ADD COLUMN size TEXT;
ALTER TABLE products ADD COLUMN measurement_value REAL;
ALTER TABLE products ADD COLUMN measurement_unit TEXT;
