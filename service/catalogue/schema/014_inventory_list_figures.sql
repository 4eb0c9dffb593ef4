-- step: inventory list figures kept up to date by the database, so a page of a large catalogue
-- reads them instead of working them out over every product

-- The folded text the search looks in, fields apart (char 31 cannot be typed into a search, so a
-- match never runs across two fields): name, brand, sku, barcode; and the two codes alone, for
-- the search that ignores leading zeros.
ALTER TABLE products ADD COLUMN search_text TEXT NOT NULL DEFAULT '';
ALTER TABLE products ADD COLUMN code_text TEXT NOT NULL DEFAULT '';
-- The sum of the product's stock over every branch (thousandths for bulk products).
ALTER TABLE products ADD COLUMN stock_total INTEGER NOT NULL DEFAULT 0;

UPDATE products SET
  search_text = fold_text(name) || char(31) || fold_text(COALESCE(brand, '')) || char(31) ||
                fold_text(COALESCE(sku, '')) || char(31) || fold_text(COALESCE(barcode, '')),
  code_text = fold_text(COALESCE(sku, '')) || char(31) || fold_text(COALESCE(barcode, '')),
  stock_total = (SELECT COALESCE(SUM(quantity), 0) FROM product_stock WHERE product_id = products.id);

CREATE TRIGGER products_search_text_on_insert AFTER INSERT ON products BEGIN
  UPDATE products SET
    search_text = fold_text(NEW.name) || char(31) || fold_text(COALESCE(NEW.brand, '')) || char(31) ||
                  fold_text(COALESCE(NEW.sku, '')) || char(31) || fold_text(COALESCE(NEW.barcode, '')),
    code_text = fold_text(COALESCE(NEW.sku, '')) || char(31) || fold_text(COALESCE(NEW.barcode, ''))
  WHERE id = NEW.id;
END;

CREATE TRIGGER products_search_text_on_update AFTER UPDATE OF name, brand, sku, barcode ON products BEGIN
  UPDATE products SET
    search_text = fold_text(NEW.name) || char(31) || fold_text(COALESCE(NEW.brand, '')) || char(31) ||
                  fold_text(COALESCE(NEW.sku, '')) || char(31) || fold_text(COALESCE(NEW.barcode, '')),
    code_text = fold_text(COALESCE(NEW.sku, '')) || char(31) || fold_text(COALESCE(NEW.barcode, ''))
  WHERE id = NEW.id;
END;

CREATE TRIGGER product_stock_total_on_insert AFTER INSERT ON product_stock BEGIN
  UPDATE products SET stock_total = stock_total + NEW.quantity WHERE id = NEW.product_id;
END;

CREATE TRIGGER product_stock_total_on_update AFTER UPDATE OF quantity, product_id ON product_stock BEGIN
  UPDATE products SET stock_total = stock_total - OLD.quantity WHERE id = OLD.product_id;
  UPDATE products SET stock_total = stock_total + NEW.quantity WHERE id = NEW.product_id;
END;

CREATE TRIGGER product_stock_total_on_delete AFTER DELETE ON product_stock BEGIN
  UPDATE products SET stock_total = stock_total - OLD.quantity WHERE id = OLD.product_id;
END;

-- How many active and archived products each shop has: the unfiltered list's total and the
-- counts of the scope switch, without counting the catalogue on every page.
CREATE TABLE product_counts (
  company_id INTEGER PRIMARY KEY REFERENCES companies(id),
  active INTEGER NOT NULL DEFAULT 0,
  archived INTEGER NOT NULL DEFAULT 0
);

INSERT INTO product_counts (company_id, active, archived)
SELECT company_id, SUM(is_active = 1), SUM(is_active = 0) FROM products GROUP BY company_id;

CREATE TRIGGER product_counts_on_insert AFTER INSERT ON products BEGIN
  INSERT INTO product_counts (company_id, active, archived) VALUES (NEW.company_id, NEW.is_active = 1, NEW.is_active = 0)
  ON CONFLICT (company_id) DO UPDATE SET active = active + (NEW.is_active = 1), archived = archived + (NEW.is_active = 0);
END;

CREATE TRIGGER product_counts_on_update AFTER UPDATE OF is_active, company_id ON products BEGIN
  UPDATE product_counts SET active = active - (OLD.is_active = 1), archived = archived - (OLD.is_active = 0)
  WHERE company_id = OLD.company_id;
  INSERT INTO product_counts (company_id, active, archived) VALUES (NEW.company_id, NEW.is_active = 1, NEW.is_active = 0)
  ON CONFLICT (company_id) DO UPDATE SET active = active + (NEW.is_active = 1), archived = archived + (NEW.is_active = 0);
END;

CREATE TRIGGER product_counts_on_delete AFTER DELETE ON products BEGIN
  UPDATE product_counts SET active = active - (OLD.is_active = 1), archived = archived - (OLD.is_active = 0)
  WHERE company_id = OLD.company_id;
END;
