-- step: stock transfers between branches, and movements that say before and after

-- One transfer from a branch to another; a distribution records one per destination. Those made
-- here are complete when stored; "in_transit" and "cancelled" come from transfers made elsewhere.
CREATE TABLE stock_transfers (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES companies(id),
  source_branch_id INTEGER NOT NULL REFERENCES branches(id),
  dest_branch_id INTEGER NOT NULL REFERENCES branches(id),
  status TEXT NOT NULL DEFAULT 'completed' CHECK (status IN ('completed', 'in_transit', 'cancelled')),
  notes TEXT,
  created_by INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL,
  CHECK (source_branch_id != dest_branch_id)
);
CREATE INDEX stock_transfers_company ON stock_transfers(company_id, created_at);

-- The product's name and code as they were, so the history reads the same after a rename or a
-- deletion. Quantities are stored like the stock: whole units, or thousandths for bulk products.
CREATE TABLE stock_transfer_items (
  id INTEGER PRIMARY KEY,
  transfer_id INTEGER NOT NULL REFERENCES stock_transfers(id) ON DELETE CASCADE,
  product_id INTEGER REFERENCES products(id) ON DELETE SET NULL,
  product_name TEXT NOT NULL,
  product_sku TEXT,
  bulk INTEGER NOT NULL DEFAULT 0,
  quantity INTEGER NOT NULL CHECK (quantity > 0)
);
CREATE INDEX stock_transfer_items_transfer ON stock_transfer_items(transfer_id);
CREATE INDEX stock_transfer_items_product ON stock_transfer_items(product_id);

ALTER TABLE stock_movements ADD COLUMN quantity_before INTEGER;
ALTER TABLE stock_movements ADD COLUMN quantity_after INTEGER;
ALTER TABLE stock_movements ADD COLUMN transfer_id INTEGER REFERENCES stock_transfers(id);
CREATE INDEX stock_movements_transfer ON stock_movements(transfer_id) WHERE transfer_id IS NOT NULL;

-- Stock that was there before movements were kept for every change gets one opening movement, so
-- that from here on a branch's stock is the sum of its movements.
INSERT INTO stock_movements (company_id, product_id, branch_id, quantity_change, quantity_before, quantity_after,
                             reason, created_at)
SELECT p.company_id, ps.product_id, ps.branch_id, ps.quantity - COALESCE(m.total, 0), COALESCE(m.total, 0),
       ps.quantity, 'opening', strftime('%Y-%m-%dT%H:%M:%SZ', 'now')
FROM product_stock ps
JOIN products p ON p.id = ps.product_id
LEFT JOIN (SELECT product_id, branch_id, SUM(quantity_change) AS total FROM stock_movements
           GROUP BY product_id, branch_id) m ON m.product_id = ps.product_id AND m.branch_id = ps.branch_id
WHERE ps.quantity != COALESCE(m.total, 0);
