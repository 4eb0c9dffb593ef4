-- step: product form: every field of a product, its categories, suppliers and photos

ALTER TABLE products ADD COLUMN description TEXT;
ALTER TABLE products ADD COLUMN attributes TEXT;  -- JSON object, keys trimmed and lower-case
ALTER TABLE products ADD COLUMN is_featured INTEGER NOT NULL DEFAULT 0;
ALTER TABLE products ADD COLUMN made_to_order INTEGER NOT NULL DEFAULT 0;
ALTER TABLE products ADD COLUMN max_per_order INTEGER;
ALTER TABLE products ADD COLUMN is_addon INTEGER NOT NULL DEFAULT 0;
ALTER TABLE products ADD COLUMN storefront_visible INTEGER NOT NULL DEFAULT 0;
ALTER TABLE products ADD COLUMN public_name TEXT;
ALTER TABLE products ADD COLUMN public_description TEXT;
ALTER TABLE products ADD COLUMN public_image_url TEXT;
ALTER TABLE products ADD COLUMN public_show_price INTEGER NOT NULL DEFAULT 1;
ALTER TABLE products ADD COLUMN public_gallery_urls TEXT;  -- JSON array of addresses
ALTER TABLE products ADD COLUMN external_product_id TEXT;
ALTER TABLE products ADD COLUMN external_url TEXT;
ALTER TABLE products ADD COLUMN external_hidden INTEGER NOT NULL DEFAULT 0;
ALTER TABLE products ADD COLUMN image_added_by_cashier INTEGER NOT NULL DEFAULT 0;

CREATE TABLE suppliers (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  rut TEXT,
  notes TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX suppliers_company ON suppliers(company_id);
ALTER TABLE products ADD COLUMN supplier_id INTEGER REFERENCES suppliers(id);
CREATE INDEX products_supplier ON products(supplier_id);

-- Every category of a product; the primary one is also products.category_id, which the counter,
-- labels and reports read.
CREATE TABLE product_categories (
  product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
  category_id INTEGER NOT NULL REFERENCES categories(id),
  is_primary INTEGER NOT NULL DEFAULT 0,
  position INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (product_id, category_id)
);
CREATE INDEX product_categories_category ON product_categories(category_id, product_id);
INSERT INTO product_categories (product_id, category_id, is_primary, position)
SELECT id, category_id, 1, 0 FROM products WHERE category_id IS NOT NULL;

-- Stored like the quantity: whole units, or thousandths of the sale unit for bulk products.
ALTER TABLE product_stock ADD COLUMN reorder_point INTEGER;

-- An internal code belongs to one active product of the shop; an archived product keeps its code
-- (the counter still recognises an old label) and gets it back on restore unless another took it.
-- Barcodes are not unique: a supplier's code may repeat on purpose, and the form only warns.
DROP INDEX products_company_sku;
CREATE UNIQUE INDEX products_company_active_sku ON products(company_id, sku) WHERE is_active = 1 AND sku IS NOT NULL;
CREATE INDEX products_company_sku ON products(company_id, sku);
DROP INDEX products_company_barcode;
CREATE INDEX products_company_barcode ON products(company_id, barcode);

-- The inventory list pages through a shop's catalogue by these orders.
CREATE INDEX products_list_created ON products(company_id, is_active, created_at, id);
CREATE INDEX products_list_price ON products(company_id, is_active, price, id);
CREATE INDEX products_list_all_created ON products(company_id, created_at, id);
-- A category's products of one tab (the chips ask whether a category has any).
CREATE INDEX products_category_active ON products(company_id, category_id, is_active);

-- Product photos, re-encoded by the service and served at /api/uploads/products/{name}.
CREATE TABLE product_images (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  user_id INTEGER REFERENCES users(id),
  content_type TEXT NOT NULL,
  bytes BLOB NOT NULL,
  created_at TEXT NOT NULL
);
