/*
 * Holds one table that maps each company setting key to the value a company has until it stores
 * its own, and hands it out by const reference. Answers lay a company's stored `settings` object
 * over this table, and the company routes store only the keys that were changed, so a key missing
 * from the row falls back to the value here. A null entry means no value is set. Arrays hold list
 * defaults, such as the label fields or the work order kinds. Numbers are plain integers or
 * counters; for example, next_work_order_code and next_reservation_code start at 1.
 */
#include "admin/company_fields.hpp"

namespace quelmora::service {

// Every call returns the same object, and callers can only read it.
const json& company_setting_defaults() {
  // A function-local static is built once, on the first call, and C++ makes that first
  // initialisation thread-safe. The braced list of key and value pairs makes a JSON object, and
  // the comment lines only group the keys for readers.
  static const json defaults = {
      // Tax documents.
      {"dte_enabled", false},
      {"factura_enabled", false},
      {"dte_boleta_item_detail", true},
      {"allow_skip_dte", false},
      // Legal and contact data.
      {"giro", nullptr},
      {"acteco_code", nullptr},
      {"address", nullptr},
      {"comuna", nullptr},
      {"ciudad", nullptr},
      {"phone", nullptr},
      {"email", nullptr},
      {"email_brand_color", nullptr},
      {"industry", "general"},
      // Selling.
      {"seller_selection_mode", "required"},
      {"open_sale_policy", "disabled"},
      {"open_sale_cashier_max_amount", nullptr},
      {"default_measurement_unit", nullptr},
      {"default_reorder_point", nullptr},
      {"default_shipping_cost", nullptr},
      {"require_open_cash_session", true},
      // Tickets and exchanges.
      {"ticket_density", "saving"},
      {"ticket_line_spacing", 0},
      {"ticket_paper_width", 42},
      {"ticket_logo_scale", 100},
      {"ticket_show_business_name", true},
      {"ticket_show_giro", true},
      {"ticket_bottom_feed", 4},
      {"auto_print_ticket", true},
      {"ticket_copies", 2},
      {"ticket_footer_text", nullptr},
      {"exchange_show_items", true},
      {"exchange_policy_text", nullptr},
      {"exchange_policy_align", "left"},
      {"exchange_bottom_feed", 4},
      {"exchange_validity_days", 15},
      {"exchange_allow_cash_refund", false},
      {"work_order_footer_text", nullptr},
      {"work_order_bottom_feed", 4},
      // Labels.
      {"label_printer_name", nullptr},
      {"label_size", "small_38x25"},
      {"label_custom_width_mm", nullptr},
      {"label_custom_height_mm", nullptr},
      {"label_default_fields", json::array({"name", "price", "size"})},
      {"label_category_overrides", nullptr},
      {"label_margin_top_mm", 0},
      {"label_margin_bottom_mm", 0},
      {"label_margin_left_mm", 0},
      {"label_margin_right_mm", 0},
      {"label_face_a_scale", 1},
      {"label_face_b_scale", 1},
      {"label_barcode_text_position", "above"},
      // Cash.
      {"cash_tolerance_amount", 1000},
      {"cash_difference_alert_threshold", 5000},
      {"cash_safe_alert_amount", 100000},
      {"cash_safe_alert_days", 7},
      {"cash_blind_close", false},
      // Modules.
      {"work_order_kinds", json::array({"reparacion", "confeccion", "otro"})},
      {"work_order_status_labels", nullptr},
      {"next_work_order_code", 1},
      {"next_reservation_code", 1},
      {"storefront_feature_enabled", false},
      {"storefront_enabled", false},
      {"storefront_slug", nullptr},
      {"storefront_whatsapp", nullptr},
      {"storefront_stock_display", "availability"},
      {"cashier_can_add_photos", false},
      {"inventory_group_variants", true},
      {"feature_split_products", false},
      // Sales engine.
      {"pos_suggestions_enabled", true},
      {"pos_suggest_packs_enabled", true},
      {"pos_suggest_destacados_enabled", true},
      {"pos_suggest_combina_enabled", true},
      {"pos_suggest_rotar_enabled", true},
      {"pos_promo_rules", json::array()},
      {"points_enabled", false},
      {"points_earn_clp_per_point", 1000},
      {"points_reward_threshold", 500},
      {"points_reward_value", 5000},
      {"local_goal_ahead_pct", 20},
  };
  // The reference stays valid for the rest of the program, because the object is static.
  return defaults;
}

}  // namespace quelmora::service
