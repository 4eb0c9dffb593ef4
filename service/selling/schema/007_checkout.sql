-- step: checkout: sales, payments, stock movements, cash sessions, documents, customers

-- A sale keeps what it was created with (prices, discounts, document data, delivery) so that what
-- was charged can always be shown again, whatever the catalogue or the customer says later.
ALTER TABLE sales ADD COLUMN created_by_user_id INTEGER REFERENCES users(id);
ALTER TABLE sales ADD COLUMN subtotal INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN global_discount INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN discount_value REAL NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN discount_type TEXT NOT NULL DEFAULT 'amount';
ALTER TABLE sales ADD COLUMN points_redeemed INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN points_discount INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN points_earned INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN payment_method TEXT;
ALTER TABLE sales ADD COLUMN document_type TEXT NOT NULL DEFAULT 'boleta';
ALTER TABLE sales ADD COLUMN skip_dte INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales ADD COLUMN skip_dte_reason TEXT;
ALTER TABLE sales ADD COLUMN customer_rut TEXT;
ALTER TABLE sales ADD COLUMN customer_name TEXT;
ALTER TABLE sales ADD COLUMN customer_giro TEXT;
ALTER TABLE sales ADD COLUMN customer_address TEXT;
ALTER TABLE sales ADD COLUMN customer_comuna TEXT;
ALTER TABLE sales ADD COLUMN delivery_method TEXT;
ALTER TABLE sales ADD COLUMN pickup_branch_id INTEGER REFERENCES branches(id);
ALTER TABLE sales ADD COLUMN shipping_address TEXT;
ALTER TABLE sales ADD COLUMN shipping_cost INTEGER;
ALTER TABLE sales ADD COLUMN cash_session_id INTEGER REFERENCES cash_sessions(id);
ALTER TABLE sales ADD COLUMN pos_voucher TEXT;
ALTER TABLE sales ADD COLUMN rejected_at TEXT;
-- The simulated SII's answer: dte_status 'emitted' or 'failed', its environment and message.
ALTER TABLE sales ADD COLUMN dte_environment TEXT;
ALTER TABLE sales ADD COLUMN dte_error_message TEXT;
ALTER TABLE sales ADD COLUMN dte_emitted_at TEXT;
-- A folio is handed out once per document type in a company, whatever happens concurrently.
CREATE UNIQUE INDEX sales_dte_folio ON sales(company_id, dte_type, dte_folio) WHERE dte_folio IS NOT NULL;
CREATE INDEX sales_customer ON sales(customer_id);

-- Bulk lines keep their quantity in thousandths of the sale unit (see store/migrations.hpp).
ALTER TABLE sale_items ADD COLUMN item_type TEXT NOT NULL DEFAULT 'catalog' CHECK (item_type IN ('catalog', 'open'));
ALTER TABLE sale_items ADD COLUMN is_bulk INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sale_items ADD COLUMN sale_unit TEXT;
ALTER TABLE sale_items ADD COLUMN gross INTEGER;
ALTER TABLE sale_items ADD COLUMN discount_value REAL NOT NULL DEFAULT 0;
ALTER TABLE sale_items ADD COLUMN discount_type TEXT NOT NULL DEFAULT 'amount';
-- Sold although the system counted no stock: kept so that a recount can find the product.
ALTER TABLE sale_items ADD COLUMN sell_without_stock INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sale_items ADD COLUMN delivery_status TEXT NOT NULL DEFAULT 'delivered';
ALTER TABLE sale_items ADD COLUMN delivery_notes TEXT;

ALTER TABLE sale_payments ADD COLUMN note TEXT;
ALTER TABLE sale_payments ADD COLUMN card_type TEXT;
