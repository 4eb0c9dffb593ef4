-- step: checkout: sales, payments, stock movements, cash sessions, documents, customers

-- Every change of a branch's stock, with its cause. A sale moves stock once per line, when its
-- payment is confirmed.
CREATE TABLE stock_movements (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  quantity_change INTEGER NOT NULL,
  reason TEXT NOT NULL,
  sale_id INTEGER REFERENCES sales(id),
  sale_item_id INTEGER REFERENCES sale_items(id),
  sold_without_stock INTEGER NOT NULL DEFAULT 0,
  user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL
);
CREATE INDEX stock_movements_product ON stock_movements(product_id, branch_id);
CREATE UNIQUE INDEX stock_movements_sale_item ON stock_movements(sale_item_id, reason) WHERE sale_item_id IS NOT NULL;
