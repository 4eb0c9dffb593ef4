-- step: catalogue

CREATE TABLE categories (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE (company_id, name)
);

CREATE TABLE variant_groups (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  attribute_name TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX variant_groups_company ON variant_groups(company_id);

CREATE TABLE products (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  sku TEXT,
  barcode TEXT,
  category_id INTEGER REFERENCES categories(id),
  price INTEGER NOT NULL CHECK (price >= 0),
  cost INTEGER NOT NULL DEFAULT 0 CHECK (cost >= 0),
  sale_mode TEXT NOT NULL DEFAULT 'unit' CHECK (sale_mode IN ('unit', 'bulk')),
  sale_unit TEXT,
  track_stock INTEGER NOT NULL DEFAULT 1,
  variant_group_id INTEGER REFERENCES variant_groups(id),
  variant_label TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE UNIQUE INDEX products_company_sku ON products(company_id, sku) WHERE sku IS NOT NULL;
CREATE UNIQUE INDEX products_company_barcode ON products(company_id, barcode) WHERE barcode IS NOT NULL;
CREATE INDEX products_company_category ON products(company_id, category_id);
CREATE INDEX products_variant_group ON products(variant_group_id);

CREATE TABLE product_stock (
  product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  quantity INTEGER NOT NULL DEFAULT 0,
  reserved_quantity INTEGER NOT NULL DEFAULT 0 CHECK (reserved_quantity >= 0),
  PRIMARY KEY (product_id, branch_id)
);
CREATE INDEX product_stock_branch ON product_stock(branch_id);
