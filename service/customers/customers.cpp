/*
 * Reads, searches and registers customers of one company. Every query filters on company_id.
 * Search scans the company's active customers and ranks each in memory. The best ids are then
 * turned into full records through customer_json, the same reader used after registration.
 * customer_from_row depends on the column order fixed in kCustomerColumns, including three
 * per-customer aggregates over paid sales.
 */
#include "customers/customers.hpp"

#include <algorithm>
#include <regex>

#include <fmt/format.h>

#include "common/clock.hpp"
#include "common/email_address.hpp"
#include "common/rut.hpp"
#include "common/text_fold.hpp"
#include "http/json_body.hpp"

namespace quelmora::service {

namespace {

// Turns an optional string into its text or JSON null.
json opt(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

// Keeps digits and the RUT check letter, upper-cased. For example, "12.345.678-k" becomes
// "12345678K".
std::string digits_and_k(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c >= '0' && c <= '9') out += c;
    if (c == 'k' || c == 'K') out += 'K';
  }
  return out;
}

// For example, "+56 9 8765" becomes "5698765".
std::string digits_of(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

// Checks only the shape YYYY-MM-DD with month 01–12 and day 01–31. The day is not checked against
// the month.
bool is_date(const std::string& text) {
  static const std::regex shape(R"(^\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])$)");
  return std::regex_match(text, shape);
}

// Columns 0–14 come from the customer row. Then 15 is the paid sale count, 16 the paid total (0
// when there are none), and 17 the latest paid time, using created_at when paid_at is null.
// customer_from_row reads by these positions.
constexpr const char* kCustomerColumns =
    "c.id, c.name, c.rut, c.email, c.phone, c.birthday, c.anniversary, c.giro, c.address, c.comuna, c.notes, "
    "c.opt_in_marketing, c.custom_fields, c.is_active, c.points_balance, "
    "(SELECT COUNT(*) FROM sales s WHERE s.customer_id = c.id AND s.status = 'paid'), "
    "(SELECT COALESCE(SUM(total), 0) FROM sales s WHERE s.customer_id = c.id AND s.status = 'paid'), "
    "(SELECT MAX(COALESCE(paid_at, created_at)) FROM sales s WHERE s.customer_id = c.id AND s.status = 'paid')";

json customer_from_row(const Stmt& s) {
  // Parses without exceptions. Unreadable or non-object stored text becomes an empty object.
  json custom = json::parse(s.text_at(12), nullptr, false);
  if (!custom.is_object()) custom = json::object();
  const std::int64_t count = s.int_at(15);
  const std::int64_t spent = s.int_at(16);
  const json last = opt(s.opt_text_at(17));
  return json{
      {"id", s.int_at(0)},
      {"full_name", s.text_at(1)},
      {"rut", opt(s.opt_text_at(2))},
      {"email", opt(s.opt_text_at(3))},
      {"phone", opt(s.opt_text_at(4))},
      {"birthday", opt(s.opt_text_at(5))},
      {"anniversary", opt(s.opt_text_at(6))},
      {"giro", opt(s.opt_text_at(7))},
      {"address", opt(s.opt_text_at(8))},
      {"comuna", opt(s.opt_text_at(9))},
      {"notes", opt(s.opt_text_at(10))},
      {"opt_in_marketing", s.int_at(11) != 0},
      {"custom_fields", custom},
      {"is_active", s.int_at(13) != 0},
      {"points_balance", s.int_at(14)},
      {"purchase_count", count},
      {"last_purchase_at", last},
      {"stats",
       {{"purchase_count", count},
        {"total_spent", spent},
        {"avg_ticket", count > 0 ? (spent + count / 2) / count : 0},
        {"last_purchase_at", last}}},
  };
}

}  // namespace

json customer_json(Db& db, std::int64_t company_id, std::int64_t customer_id) {
  // Filtering on company_id too makes another company's customer id a 404, the same as an unknown
  // id.
  Stmt s = db.prepare(fmt::format("SELECT {} FROM customers c WHERE c.id = ? AND c.company_id = ?", kCustomerColumns));
  s.bind_all(customer_id, company_id);
  if (!s.step()) throw text_error(404, "El cliente no existe.");
  return customer_from_row(s);
}

// The query is folded, then trimmed of spaces. An empty result comes back for a blank query. Each
// active customer gets the highest rank it qualifies for: 100 for an exact RUT, with or without
// check digit. Then 80 for part of a RUT, 70 for phone digits, 60 for a name prefix, 50 for a word
// start, 40 for the name anywhere and 30 for the e-mail.
json search_customers(Db& db, std::int64_t company_id, std::string_view query, int limit) {
  const std::string q = fold_text(query);
  const auto first = q.find_first_not_of(' ');
  if (first == std::string::npos) return json::array();
  const std::string needle = q.substr(first, q.find_last_not_of(' ') - first + 1);
  const std::string rut_needle = digits_and_k(needle);
  const std::string phone_needle = digits_of(needle);
  // A query that is mostly digits is a RUT or a phone; words are names or e-mails.
  const bool looks_numeric = rut_needle.size() >= 3 && rut_needle.size() * 2 >= needle.size();

  struct Hit {
    int rank;
    std::string name;
    std::int64_t id;
  };
  std::vector<Hit> hits;
  Stmt s = db.prepare("SELECT id, name, rut, email, phone FROM customers WHERE company_id = ? AND is_active = 1");
  s.bind_all(company_id);
  while (s.step()) {
    const std::string name = fold_text(s.text_at(1));
    const std::string rut = digits_and_k(s.opt_text_at(2).value_or(""));
    const std::string email = fold_text(s.opt_text_at(3).value_or(""));
    const std::string phone = digits_of(s.opt_text_at(4).value_or(""));
    int rank = 0;
    // Dropping the stored RUT's last character lets a body typed without its check digit still
    // count as exact.
    if (looks_numeric && !rut.empty() && (rut == rut_needle || rut.substr(0, rut.size() - 1) == rut_needle)) {
      rank = 100;
    } else if (looks_numeric && !rut.empty() && rut.find(rut_needle) != std::string::npos) {
      rank = 80;
    } else if (looks_numeric && phone_needle.size() >= 3 && phone.find(phone_needle) != std::string::npos) {
      rank = 70;
    } else if (name.rfind(needle, 0) == 0) {
      rank = 60;
    } else if (name.find(" " + needle) != std::string::npos) {
      rank = 50;
    } else if (name.find(needle) != std::string::npos) {
      rank = 40;
    } else if (!email.empty() && email.find(needle) != std::string::npos) {
      rank = 30;
    }
    if (rank > 0) hits.push_back({rank, name, s.int_at(0)});
  }
  // The scan statement is reset before customer_json prepares its own queries below.
  s.reset();
  // Ties within a rank go by folded name, so equal ranks list alphabetically.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.rank != b.rank ? a.rank > b.rank : a.name < b.name;
  });
  json list = json::array();
  for (const Hit& h : hits) {
    if (static_cast<int>(list.size()) >= limit) break;
    // One query per kept hit, stopping at limit.
    list.push_back(customer_json(db, company_id, h.id));
  }
  return list;
}

// Every field is validated first and the errors are gathered, then thrown together by check. Only
// after that come the company lookup for attended_by, the RUT uniqueness check and the insert, in
// one transaction. The answer is read back before commit, so it reflects the stored row.
json create_customer(Db& db, const AuthContext& auth, const json& body) {
  BodyFields fields(body);
  const std::string name = fields.required_text("full_name", "Escribe al menos el nombre del cliente.");
  if (name.size() > 200) fields.add_error("full_name", "El nombre admite hasta 200 caracteres.");
  std::optional<std::string> rut = fields.optional_text("rut");
  if (rut) {
    const auto normalized = normalize_rut(*rut);
    if (!normalized) fields.add_error("rut", "El RUT no cuadra: revisa el dígito verificador o guárdalo sin RUT.");
    // An invalid RUT becomes empty here, but its error is already recorded, so check stops the
    // request.
    rut = normalized;
  }
  std::optional<std::string> email = fields.optional_text("email");
  if (email) {
    const auto normalized = normalize_email(*email);
    if (!normalized) fields.add_error("email", "El e-mail no parece válido.");
    email = normalized;
  }
  auto phone = fields.optional_text("phone");
  // A phone passes with at most 30 characters and at least 6 digits among them.
  if (phone && (phone->size() > 30 || digits_of(*phone).size() < 6)) {
    fields.add_error("phone", "El teléfono no parece válido.");
  }
  auto birthday = fields.optional_text("birthday");
  if (birthday && !is_date(*birthday)) fields.add_error("birthday", "La fecha debe ser AAAA-MM-DD.");
  auto anniversary = fields.optional_text("anniversary");
  if (anniversary && !is_date(*anniversary)) fields.add_error("anniversary", "La fecha debe ser AAAA-MM-DD.");
  auto notes = fields.optional_text("notes");
  if (notes && notes->size() > 2000) fields.add_error("notes", "Las notas admiten hasta 2000 caracteres.");
  const auto giro = fields.optional_text("giro");
  const auto address = fields.optional_text("address");
  const auto comuna = fields.optional_text("comuna");
  const bool opt_in = fields.optional_bool("opt_in_marketing").value_or(false);
  auto consent = fields.optional_text("consent_source");
  if (consent && consent->size() > 40) fields.add_error("consent_source", "Origen del consentimiento no válido.");
  const auto attended_by = fields.optional_int("attended_by_user_id");
  json custom = json::object();
  // Null or absent means no custom fields. Otherwise the value must be an object of at most 50
  // keys.
  if (const json* given = fields.raw("custom_fields"); given && !given->is_null()) {
    if (!given->is_object() || given->size() > 50) {
      fields.add_error("custom_fields", "Los datos adicionales deben ser pares de nombre y valor.");
    } else {
      for (const auto& [key, value] : given->items()) {
        if (key.empty() || key.size() > 80 || !(value.is_string() || value.is_number() || value.is_null())) {
          fields.add_error("custom_fields", "Los datos adicionales deben ser pares de nombre y valor.");
          break;
        }
        // Numbers are stored as their JSON text and null as empty text.
        const std::string text = value.is_string() ? value.get<std::string>() : value.is_number() ? value.dump() : "";
        // Values that are empty or only blanks and tabs are left out rather than stored.
        if (text.find_first_not_of(" \t") == std::string::npos) continue;
        if (text.size() > 500) {
          fields.add_error("custom_fields", "Cada dato adicional admite hasta 500 caracteres.");
          break;
        }
        custom[key] = text;
      }
    }
  }
  fields.check();
  // This is checked after the field errors, so it is reported only once the body is otherwise
  // valid.
  if (attended_by && !db.scalar("SELECT 1 FROM users WHERE id = ? AND company_id = ?", *attended_by, auth.company_id)) {
    throw field_errors({{json{"body", "attended_by_user_id"}, "Quien atendió no es de esta empresa."}});
  }

  Transaction tx(db);
  if (rut) {
    // Runs inside the transaction, just before the insert. The 409 message names the customer
    // already holding the RUT.
    Stmt s = db.prepare("SELECT name FROM customers WHERE company_id = ? AND rut = ?");
    s.bind_all(auth.company_id, *rut);
    if (s.step()) {
      throw coded_error(409,
                        fmt::format("Ya hay un cliente con el RUT {} ({}). Búscalo y vincúlalo a la venta.", *rut,
                                    s.text_at(0)),
                        "customer_rut_taken", "customer_rut_taken");
    }
  }
  db.run(
      "INSERT INTO customers (company_id, rut, name, email, phone, birthday, anniversary, giro, address, comuna, notes, "
      "custom_fields, opt_in_marketing, consent_source, attended_by_user_id, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      auth.company_id, rut, name, email, phone, birthday, anniversary, giro, address, comuna, notes, custom.dump(),
      opt_in, consent, attended_by, now_iso());
  json answer = customer_json(db, auth.company_id, db.last_insert_id());
  tx.commit();
  return answer;
}

}  // namespace quelmora::service
