// Printing over real HTTP on a real database: the sale ticket's bytes, the ruler, product labels,
// the printer names of a branch and the checks on every printing setting of the company.

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>

#include "common/rut.hpp"
#include "printing/cp850.hpp"
#include "printing/logo.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

class Printing : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so svc_ must stay first: the two logins and
  // open_db all use the running service.
  RunningService svc_;
  std::string owner_ = svc_.login("duena@tienda-demo.cl");
  std::string cashier_ = svc_.login("caja@tienda-demo.cl");
  // Direct database handle, used to look up seeded rows and to change data without going through
  // the service.
  std::unique_ptr<Db> db_ = svc_.open_db();

  // Bytes of an authorised GET.
  httplib::Result fetch(const std::string& path, const std::string& token) {
    // Returns the raw httplib result so a test can read binary bodies and headers; it converts to
    // false when the request itself fails.
    return svc_.client().Get(path, bearer(token));
  }

  // Registers a second company and returns its owner's token, or an empty string if the answer has
  // none; the cross-company checks rely on it.
  std::string other_shop_owner() {
    const auto answer = svc_.post("/api/auth/register", json{{"company_name", "Otra Tienda"},
                                                             {"company_rut", format_rut(12345678)},
                                                             {"full_name", "Olga Tapia"},
                                                             {"email", "otra@tienda.cl"},
                                                             {"password", "Otra2026!"},
                                                             {"accepted_terms", true}});
    EXPECT_EQ(answer.status, 201) << answer.body.dump();
    return answer.body.value("access_token", "");
  }

  // Lowest-id sale of company 1; the dereference assumes the seed data has at least one.
  std::int64_t demo_sale() { return *db_->scalar("SELECT id FROM sales WHERE company_id = 1 ORDER BY id LIMIT 1"); }
  std::int64_t demo_product() {
    // Requires a barcode and a category so the label test can look for both in the output.
    return *db_->scalar(
        "SELECT id FROM products WHERE company_id = 1 AND barcode IS NOT NULL AND category_id IS NOT NULL "
        "ORDER BY id LIMIT 1");
  }
  // Reads the company's settings through /api/auth/me, which also serves as the before-and-after
  // snapshot in the range tests.
  json company() {
    const auto me = svc_.get("/api/auth/me", owner_);
    EXPECT_EQ(me.status, 200);
    return me.body["company"];
  }
};

// Lines of text a printer would print (commands removed are those of a sale ticket).
std::vector<std::string> text_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string current;
  // Walks the bytes and drops printer commands, so only printable text is kept; text after the
  // last newline is not returned as a line.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      // ESC @ (initialise) is two bytes in all; any other ESC command is taken as ESC, a letter
      // and one argument, so three bytes. The loop's ++i adds the last one.
      i += bytes[i + 1] == '@' ? 1 : 2;
    } else if (b == 0x1D) {
      // GS V (cut) is taken as four bytes and any other GS command as three.
      i += bytes[i + 1] == 'V' ? 3 : 2;
    } else if (b == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(b);
    }
  }
  return lines;
}

TEST_F(Printing, SaleTicketIsTheSameBytesEachTimeAndFollowsThePaperWidth) {
  const std::int64_t sale = demo_sale();
  // The ticket shows the sale's number, not its row id.
  const auto number = *db_->scalar("SELECT sale_number FROM sales WHERE id = ?", sale);
  const std::string path = "/api/sales/" + std::to_string(sale) + "/ticket.bin";
  const auto first = fetch(path, cashier_);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200) << first->body;
  EXPECT_EQ(first->get_header_value("Content-Type"), "application/octet-stream");
  // rfind at position 0 is a starts-with test: the ticket must begin with ESC @.
  EXPECT_EQ(first->body.rfind("\x1B@", 0), 0u);
  const auto lines = text_lines(first->body);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Venta #" + std::to_string(number)), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "TIENDA DEMO"), lines.end());
  // The default paper width is 42 columns, so no text line may be longer.
  for (const auto& l : lines) EXPECT_LE(l.size(), 42u) << l;

  // The owner gets the same bytes as the cashier, so the output depends on the sale and the
  // settings and not on who asks.
  const auto again = fetch(path, owner_);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, first->body);

  // A single patch narrows the paper, sets an accented footer and hides the business name; all
  // three are checked below.
  ASSERT_EQ(svc_.patch("/api/companies/me",
                       json{{"ticket_paper_width", 32},
                            {"ticket_footer_text", "Vuelva pronto, ¡gracias!"},
                            {"ticket_show_business_name", false}},
                       owner_)
                .status,
            200);
  const auto narrow = fetch(path, cashier_);
  ASSERT_TRUE(narrow);
  const auto narrow_lines = text_lines(narrow->body);
  for (const auto& l : narrow_lines) EXPECT_LE(l.size(), 32u) << l;
  // Ticket text is CP850, so the footer is converted before comparing; the UTF-8 literal would not
  // match its accented bytes.
  EXPECT_NE(std::find(narrow_lines.begin(), narrow_lines.end(), printing::to_cp850("Vuelva pronto, ¡gracias!")),
            narrow_lines.end());
  EXPECT_EQ(std::find(narrow_lines.begin(), narrow_lines.end(), "TIENDA DEMO"), narrow_lines.end());
}

// A 64 × 32 PNG: a black band across the middle on a transparent ground.
std::string logo_png() {
  // libpng's simplified API needs the struct zeroed apart from the version.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 64;
  image.height = 32;
  // GA is gray plus alpha, two bytes per pixel; gray stays 0, so every opaque pixel is black.
  image.format = PNG_FORMAT_GA;
  std::vector<png_byte> pixels(64 * 32 * 2, 0);
  for (int y = 12; y < 20; ++y) {
    // Index (y*64+x)*2+1 is the alpha byte. Rows 12 to 19 become opaque and every other row stays
    // fully transparent.
    for (int x = 0; x < 64; ++x) pixels[static_cast<std::size_t>((y * 64 + x) * 2 + 1)] = 255;
  }
  png_alloc_size_t size = 0;
  // The first call, with a null buffer, only reports the needed size. The second writes into a
  // buffer of that size, and resize trims it to the bytes actually written.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

TEST(TicketLogo, PngBecomesDotsAndAnythingElseNothing) {
  const auto mono = printing::png_to_mono(logo_png());
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->width, 64);
  EXPECT_EQ(mono->height, 32);
  // Column 10, row 15 lies inside the opaque band, so it is a dot.
  EXPECT_TRUE(mono->at(10, 15));
  EXPECT_FALSE(mono->at(10, 5));  // transparent is paper
  // Bytes that are not a PNG, and empty input, both give no image.
  EXPECT_FALSE(printing::png_to_mono("\xFF\xD8\xFF\xE0 not a png"));
  EXPECT_FALSE(printing::png_to_mono(""));
}

TEST_F(Printing, TheShopsStoredLogoPrintsAtItsScaleAndAnotherShopsPictureNever) {
  const std::string png = logo_png();
  Stmt insert = db_->prepare(
      "INSERT INTO stored_images (name, purpose, company_id, user_id, content_type, bytes, created_at) "
      "VALUES (?, 'avatar', ?, NULL, 'image/png', ?, '2026-03-01T10:00:00Z')");
  // Stores the test PNG as an image owned by company 1.
  insert.bind(1, "logoTiendaDemo0123456789.png").bind(2, std::int64_t{1}).bind_blob(3, png);
  insert.run();
  // The logo URL points at the stored name; it is the only link from the company to the picture.
  db_->run("UPDATE companies SET email_brand_logo_url = '/media/avatars/logoTiendaDemo0123456789.png' WHERE id = 1");
  const std::string path = "/api/sales/" + std::to_string(demo_sale()) + "/ticket.bin";

  auto ticket = fetch(path, cashier_);
  ASSERT_TRUE(ticket);
  // 42 columns are 504 dots: 63 bytes a row, and the picture keeps its proportions (252 rows).
  EXPECT_NE(ticket->body.find(std::string("\x1Dv0\0\x3F\0\xFC\0", 8)), std::string::npos);
  ASSERT_EQ(svc_.patch("/api/companies/me", json{{"ticket_logo_scale", 50}}, owner_).status, 200);
  ticket = fetch(path, cashier_);
  ASSERT_TRUE(ticket);
  // At 50% the width is 252 dots: 31.5 bytes, rounded up to 32 (0x20). The height halves to 126
  // rows (0x7E).
  EXPECT_NE(ticket->body.find(std::string("\x1Dv0\0\x20\0\x7E\0", 8)), std::string::npos);

  // The URL is left as it was, but the image now belongs to company 2, so the ticket must carry no
  // raster at all.
  db_->run("UPDATE stored_images SET company_id = 2 WHERE name = 'logoTiendaDemo0123456789.png'");
  ticket = fetch(path, cashier_);
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->body.find("\x1Dv0"), std::string::npos);
}

TEST_F(Printing, AnotherShopsSaleOrProductIsNotFound) {
  const std::string other = other_shop_owner();
  // Company 1's sale and product give the other owner 404, the same as ids that do not exist, so
  // existence is not revealed. The last id does not fit in 64 bits and must still give 404.
  for (const std::string& path : {"/api/sales/" + std::to_string(demo_sale()) + "/ticket.bin",
                                 "/api/products/" + std::to_string(demo_product()) + "/label?format=zpl",
                                 "/api/products/" + std::to_string(demo_product()) + "/label?format=pdf",
                                 std::string("/api/sales/99999999/ticket.bin"),
                                 std::string("/api/sales/99999999999999999999999/ticket.bin")}) {
    const auto answer = fetch(path, other);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
  }
  // And nothing at all without a session.
  const auto anonymous = svc_.client().Get("/api/sales/" + std::to_string(demo_sale()) + "/ticket.bin");
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 401);
}

TEST_F(Printing, WidthRulerFollowsTheConfiguredColumns) {
  // With 58 columns the ruler is one bracket, 56 '=' and one bracket: exactly 58 characters.
  ASSERT_EQ(svc_.patch("/api/companies/me", json{{"ticket_paper_width", 58}}, owner_).status, 200);
  const auto answer = fetch("/api/companies/ticket-width-ruler.bin", cashier_);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200);
  const auto lines = text_lines(answer->body);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[" + std::string(56, '=') + "]"), lines.end());
}

TEST_F(Printing, ProductLabelAsZplAndPdfFollowsTheLabelSettings) {
  const std::int64_t product = demo_product();
  // Name, barcode and category are read from the database so the label can be checked against
  // them.
  Stmt s = db_->prepare(
      "SELECT p.name, p.barcode, c.name FROM products p JOIN categories c ON c.id = p.category_id WHERE p.id = ?");
  s.bind_all(product);
  ASSERT_TRUE(s.step());
  const std::string name = s.text_at(0), barcode = s.text_at(1), category = s.text_at(2);

  const std::string base = "/api/products/" + std::to_string(product) + "/label";
  auto zpl = fetch(base + "?format=zpl", cashier_);
  ASSERT_TRUE(zpl);
  ASSERT_EQ(zpl->status, 200) << zpl->body;
  EXPECT_EQ(zpl->body.rfind("^XA", 0), 0u);
  // The defaults are 38 × 25 mm at 8 dots per mm, which gives 304 × 200 dots.
  EXPECT_NE(zpl->body.find("^PW304\n^LL200"), std::string::npos) << "38 × 25 mm by default";
  EXPECT_NE(zpl->body.find("^FD" + barcode + "^FS"), std::string::npos);

  // A custom 62.5 × 30 mm label gives 500 × 240 dots. The product's category is overridden to show
  // only the category field, and the barcode text is hidden.
  ASSERT_EQ(svc_.patch("/api/companies/me",
                       json{{"label_size", "custom"},
                            {"label_custom_width_mm", 62.5},
                            {"label_custom_height_mm", 30},
                            {"label_barcode_text_position", "hidden"},
                            {"label_category_overrides", {{category, {"category"}}}}},
                       owner_)
                .status,
            200);
  zpl = fetch(base + "?format=zpl", cashier_);
  ASSERT_TRUE(zpl);
  EXPECT_NE(zpl->body.find("^PW500\n^LL240"), std::string::npos) << zpl->body;
  EXPECT_NE(zpl->body.find("^FD" + category + "^FS"), std::string::npos) << zpl->body;
  // The name must be absent anywhere in the output, not just from a field.
  EXPECT_EQ(zpl->body.find(name), std::string::npos) << "the category's exception leaves the name out";

  const auto pdf = fetch(base + "?format=pdf", cashier_);
  ASSERT_TRUE(pdf);
  ASSERT_EQ(pdf->status, 200);
  EXPECT_EQ(pdf->get_header_value("Content-Type"), "application/pdf");
  EXPECT_EQ(pdf->body.rfind("%PDF-", 0), 0u);

  // Any format other than zpl or pdf is refused with 422.
  const auto bad = fetch(base + "?format=png", cashier_);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 422);
}

TEST_F(Printing, OutOfRangeSettingsAreRefusedOneByOneAndNothingIsStored) {
  const json before = company();
  // 1001 characters is one past the 1000 that the in-range test stores.
  const std::string long_text(1001, 'x');
  const std::string long_accented(1001, 'a');
  // Each case pairs one field with one bad value. Wrong types and null are included, along with
  // values just outside the bounds the next test accepts: paper width 24–64, logo scale 30–100 in
  // steps of 5, bottom feed 0–12, copies 1–2 and validity days 1–365.
  const std::vector<std::pair<std::string, json>> cases{
      {"ticket_density", "rapida"},
      {"ticket_line_spacing", 23},
      {"ticket_line_spacing", 45},
      {"ticket_line_spacing", 30.5},
      {"ticket_paper_width", 23},
      {"ticket_paper_width", 65},
      {"ticket_paper_width", nullptr},
      {"ticket_logo_scale", 25},
      {"ticket_logo_scale", 33},
      {"ticket_logo_scale", 105},
      {"ticket_show_business_name", "sí"},
      {"ticket_show_giro", 1},
      {"ticket_bottom_feed", -1},
      {"ticket_bottom_feed", 13},
      {"auto_print_ticket", "true"},
      {"ticket_copies", 0},
      {"ticket_copies", 3},
      {"ticket_footer_text", long_text},
      {"ticket_footer_text", 5},
      {"exchange_show_items", nullptr},
      {"exchange_policy_text", long_accented},
      {"exchange_policy_align", "right"},
      {"exchange_bottom_feed", 13},
      {"exchange_validity_days", 0},
      {"exchange_validity_days", 366},
      {"exchange_allow_cash_refund", "no"},
      {"work_order_footer_text", long_text},
      {"work_order_bottom_feed", -2},
      {"label_size", "gigante"},
      {"label_custom_width_mm", 4.5},
      {"label_custom_width_mm", 200.5},
      {"label_custom_height_mm", 10.25},
      {"label_custom_height_mm", "30"},
      {"label_default_fields", json::array({"name", "color"})},
      {"label_default_fields", json::array({"name", "name"})},
      {"label_default_fields", "name"},
      {"label_category_overrides", json::array({"name"})},
      {"label_category_overrides", json{{"Anillos", json::array({"peso"})}}},
      {"label_category_overrides", json{{"  ", json::array({"name"})}}},
      {"label_margin_top_mm", 10.5},
      {"label_margin_bottom_mm", "1"},
      {"label_margin_left_mm", -10.5},
      {"label_margin_right_mm", 0.3},
      {"label_face_a_scale", 0.15},
      {"label_face_a_scale", 1.02},
      {"label_face_b_scale", 2.05},
      {"label_barcode_text_position", "left"},
  };
  for (const auto& [field, value] : cases) {
    // With a valid companion, which must not be stored either.
    json body{{field, value}};
    // The ticket_copies case cannot use copies as its valid companion, so it takes a bottom feed
    // of 3 instead.
    if (field == "ticket_copies") {
      body["ticket_bottom_feed"] = 3;
    } else {
      body["ticket_copies"] = 1;
    }
    const auto answer = svc_.patch("/api/companies/me", body, owner_);
    // ASSERT stops at the first value that gets through, which the message then names.
    ASSERT_EQ(answer.status, 422) << field << " " << value.dump();
    const json& detail = answer.body["detail"];
    ASSERT_TRUE(detail.is_array()) << answer.body.dump();
    const bool named = std::any_of(detail.begin(), detail.end(), [&](const json& e) {
      // Some error entry must name the field as the second element of loc and carry a non-empty
      // message.
      return e["loc"].size() >= 2 && e["loc"][1] == field && !e["msg"].get<std::string>().empty();
    });
    EXPECT_TRUE(named) << field << " " << answer.body.dump();
  }
  // Equality with the snapshot shows that no refused patch stored anything, not even its valid
  // companion.
  EXPECT_EQ(company(), before) << "a refused change stores nothing, not even its valid fields";

  // The texts say what to do, in Spanish.
  const auto width = svc_.patch("/api/companies/me", json{{"ticket_paper_width", 80}}, owner_);
  EXPECT_EQ(width.body["detail"][0]["msg"], "El ancho del papel debe estar entre 24 y 64 columnas.");
  const auto scale = svc_.patch("/api/companies/me", json{{"ticket_logo_scale", 42}}, owner_);
  // 42 lies within 30–100 but is not a multiple of 5.
  EXPECT_EQ(scale.body["detail"][0]["msg"], "El tamaño del logo debe estar entre 30% y 100%, de 5 en 5.");
}

TEST_F(Printing, InRangeSettingsAreStoredAndReadBack) {
  // Mostly lower bounds, with some upper ones mixed in: height 200, work-order feed 12 and a
  // 1000-character policy.
  const json lowest{
      {"ticket_density", "compact"},       {"ticket_line_spacing", 24},      {"ticket_paper_width", 24},
      {"ticket_logo_scale", 30},           {"ticket_show_business_name", false}, {"ticket_show_giro", false},
      {"ticket_bottom_feed", 0},           {"auto_print_ticket", false},     {"ticket_copies", 1},
      {"ticket_footer_text", "  Gracias por preferirnos  "}, {"exchange_show_items", false},
      {"exchange_policy_text", std::string(1000, 'p')}, {"exchange_policy_align", "center"},
      {"exchange_bottom_feed", 0},         {"exchange_validity_days", 1},    {"exchange_allow_cash_refund", true},
      {"work_order_footer_text", "   "},   {"work_order_bottom_feed", 12},   {"label_size", "custom"},
      {"label_custom_width_mm", 5},        {"label_custom_height_mm", 200},
      {"label_default_fields", json::array({"price", "name", "material"})},
      {"label_category_overrides", json{{"Anillos", json::array({"material", "measurement"})}}},
      {"label_margin_top_mm", -10},        {"label_margin_bottom_mm", 10},   {"label_margin_left_mm", -0.5},
      {"label_margin_right_mm", 9.5},      {"label_face_a_scale", 0.2},      {"label_face_b_scale", 2},
      {"label_barcode_text_position", "below"}, {"label_printer_name", "  ZDesigner GK888t  "},
  };
  const auto saved = svc_.patch("/api/companies/me", lowest, owner_);
  ASSERT_EQ(saved.status, 200) << saved.body.dump();
  // The expected values differ only where the service normalises input: surrounding spaces are
  // trimmed and whitespace-only text becomes null.
  json expected = lowest;
  expected["ticket_footer_text"] = "Gracias por preferirnos";
  expected["work_order_footer_text"] = nullptr;
  expected["label_printer_name"] = "ZDesigner GK888t";
  const json stored = company();
  for (const auto& [key, value] : expected.items()) {
    // Both the patch response and a fresh read must agree with the expected values.
    EXPECT_EQ(saved.body[key], value) << key;
    EXPECT_EQ(stored[key], value) << key;
  }

  // Upper bounds, plus null and empty values that clear custom size, overrides and footer.
  const json others{{"ticket_line_spacing", 0},       {"ticket_paper_width", 64},   {"ticket_logo_scale", 100},
                    {"ticket_bottom_feed", 12},       {"ticket_copies", 2},         {"exchange_validity_days", 365},
                    {"label_size", "jewelry_barbell_60x10"}, {"label_custom_width_mm", nullptr},
                    {"label_custom_height_mm", nullptr}, {"label_category_overrides", json::object()},
                    {"label_face_a_scale", 0.35},     {"label_face_b_scale", 1.15}, {"ticket_footer_text", nullptr}};
  ASSERT_EQ(svc_.patch("/api/companies/me", others, owner_).status, 200);
  const json again = company();
  EXPECT_EQ(again["ticket_line_spacing"], 0);
  EXPECT_EQ(again["ticket_paper_width"], 64);
  // An empty overrides object is stored as null.
  EXPECT_EQ(again["label_category_overrides"], nullptr) << "no exception left is stored as none";
  EXPECT_EQ(again["label_custom_width_mm"], nullptr);
  EXPECT_DOUBLE_EQ(again["label_face_a_scale"].get<double>(), 0.35);
  EXPECT_DOUBLE_EQ(again["label_face_b_scale"].get<double>(), 1.15);
  EXPECT_EQ(again["ticket_footer_text"], nullptr);
  // What the first change set and the second did not touch stays.
  EXPECT_EQ(again["label_default_fields"], json::array({"price", "name", "material"}));
  EXPECT_EQ(again["exchange_policy_align"], "center");
}

TEST_F(Printing, OnlyAnOwnerChangesPrintingSettingsOrBranchPrinters) {
  const auto settings = svc_.patch("/api/companies/me", json{{"ticket_paper_width", 32}}, cashier_);
  EXPECT_EQ(settings.status, 403);
  // 42 is the default width, so the refused patch changed nothing.
  EXPECT_EQ(company()["ticket_paper_width"], 42);
  const auto branch_id = *db_->scalar("SELECT id FROM branches WHERE name = 'Casa Matriz'");
  const auto branch =
      svc_.patch("/api/branches/" + std::to_string(branch_id), json{{"ticket_printer_name", "Caja 1"}}, cashier_);
  EXPECT_EQ(branch.status, 403);
}

TEST_F(Printing, BranchPrinterNamesAreTrimmedBlankIsNoneAndOtherShopsBranchesAreNotFound) {
  const auto branch_id = *db_->scalar("SELECT id FROM branches WHERE name = 'Sucursal Centro'");
  const std::string path = "/api/branches/" + std::to_string(branch_id);
  // Surrounding spaces are trimmed; inner spaces and parentheses are kept.
  auto answer = svc_.patch(path, json{{"ticket_printer_name", "  80mm Series Printer  "},
                                      {"label_printer_name", "ZDesigner GK888t (Copia 1)"}},
                           owner_);
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  EXPECT_EQ(answer.body["id"], branch_id);
  EXPECT_EQ(answer.body["ticket_printer_name"], "80mm Series Printer");
  EXPECT_EQ(answer.body["label_printer_name"], "ZDesigner GK888t (Copia 1)");

  // Only the fields sent change.
  answer = svc_.patch(path, json{{"ticket_printer_name", "   "}}, owner_);
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body["ticket_printer_name"], nullptr);
  EXPECT_EQ(answer.body["label_printer_name"], "ZDesigner GK888t (Copia 1)");
  // The branch list in /api/auth/me reflects the stored value.
  const auto me = svc_.get("/api/auth/me", owner_);
  const auto& branches = me.body["branches"];
  const auto it = std::find_if(branches.begin(), branches.end(), [&](const json& b) { return b["id"] == branch_id; });
  ASSERT_NE(it, branches.end());
  EXPECT_EQ((*it)["label_printer_name"], "ZDesigner GK888t (Copia 1)");

  EXPECT_EQ(svc_.patch(path, json{{"ticket_printer_name", std::string(201, 'x')}}, owner_).status, 422);
  // The branch name cannot be changed through this route.
  EXPECT_EQ(svc_.patch(path, json{{"name", "Otra"}}, owner_).status, 422);
  EXPECT_EQ(svc_.patch(path, json{{"ticket_printer_name", 7}}, owner_).status, 422);
  EXPECT_EQ(svc_.patch(path, json{{"ticket_printer_name", "X"}}, other_shop_owner()).status, 404);
  // The four refused patches left the column null from the blank name above; the query returns 1
  // for true.
  EXPECT_EQ(*db_->scalar("SELECT ticket_printer_name IS NULL FROM branches WHERE id = ?", branch_id), 1);
}

}  // namespace
}  // namespace quelmora::service::testing
