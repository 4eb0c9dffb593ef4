/*
 * Builds the inventory spreadsheet with libxlsxwriter in a temporary file, then reads that file
 * back and returns its bytes. It loads the company's branches first so that each gets a stock
 * column. It then walks two queries in step: products in id order, and their stock rows in product
 * id order, moving the stock cursor up to each product as its row is written. The temporary file
 * is removed when the TempFile goes out of scope, whether the export succeeds or throws.
 */
#include "catalogue/inventory_xlsx.hpp"

#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "catalogue/product_record.hpp"

namespace quelmora::service {

namespace {

// libxlsxwriter writes to a file; the file lives only while the answer is made.
class TempFile {
 public:
  // mkstemp replaces the XXXXXX with a unique name and creates the file. The descriptor is closed
  // at once because workbook_new opens the path itself.
  TempFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quelmora-inventario-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("no temporary file for the spreadsheet");
    close(fd);
    path_ = pattern;
  }
  // The result of std::remove is ignored, so a failed removal does not throw from the destructor.
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Branch {
  std::int64_t id;
  std::string name;
};

// Bulk quantities are stored in thousandths, so a stored 2500 becomes 2.5 in the sheet. Unit
// quantities pass through unchanged.
double client_quantity(std::int64_t stored, bool bulk) { return bulk ? static_cast<double>(stored) / 1000.0 : static_cast<double>(stored); }

}  // namespace

std::string inventory_xlsx(Db& db, std::int64_t company_id, const std::string& scope) {
  std::vector<Branch> branches;
  {
    Stmt s = db.prepare("SELECT id, name FROM branches WHERE company_id = ? ORDER BY id");
    s.bind_all(company_id);
    while (s.step()) branches.push_back({s.int_at(0), s.text_at(1)});
  }
  // 1 keeps active products and 0 archived ones. -1, for "all" or any other scope, turns off the
  // filter through the queries' ?2 < 0 test.
  const std::int64_t active_only = scope == "active" ? 1 : scope == "archived" ? 0 : -1;

  TempFile file;
  lxw_workbook* book = workbook_new(file.path().c_str());
  if (book == nullptr) throw std::runtime_error("the spreadsheet could not be started");
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Inventario");
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  lxw_format* pesos = workbook_add_format(book);
  format_set_num_format(pesos, "$#,##0");

  std::vector<std::string> headers{"SKU", "Código de barras", "Nombre", "Categoría", "Marca", "Costo", "Precio",
                                   "Venta", "Unidad"};
  // There is one column per branch in branch id order, between the nine fixed columns and the last
  // three. The row loop writes stock in this same order.
  for (const auto& b : branches) headers.push_back("Stock " + b.name);
  headers.insert(headers.end(), {"Stock total", "Proveedor", "Estado"});
  for (std::size_t c = 0; c < headers.size(); ++c) {
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), headers[c].c_str(), bold);
  }
  worksheet_freeze_panes(sheet, 1, 0);

  // Products and their stock rows, both in id order, read side by side.
  Stmt products = db.prepare(R"sql(
SELECT p.id, COALESCE(p.sku, ''), p.barcode, p.name, c.name, p.brand, p.cost, p.price, p.sale_mode,
       p.sale_unit, sup.name, p.is_active
FROM products p
LEFT JOIN categories c ON c.id = p.category_id
LEFT JOIN suppliers sup ON sup.id = p.supplier_id
WHERE p.company_id = ?1 AND (?2 < 0 OR p.is_active = ?2)
ORDER BY p.id)sql");
  products.bind_all(company_id, active_only);
  Stmt stocks = db.prepare(R"sql(
SELECT ps.product_id, ps.branch_id, ps.quantity
FROM product_stock ps JOIN products p ON p.id = ps.product_id
WHERE p.company_id = ?1 AND (?2 < 0 OR p.is_active = ?2)
ORDER BY ps.product_id)sql");
  stocks.bind_all(company_id, active_only);
  // The stock cursor is stepped once here and afterwards only moves forward.
  bool stock_row = stocks.step();

  lxw_row_t row = 1;
  // A null column leaves its cell empty instead of writing text.
  auto text = [&](lxw_col_t col, const Stmt& s, int i) {
    if (!s.null_at(i)) worksheet_write_string(sheet, row, col, s.text_at(i).c_str(), nullptr);
  };
  while (products.step()) {
    const std::int64_t id = products.int_at(0);
    const bool bulk = products.text_at(8) == "bulk";
    text(0, products, 1);
    text(1, products, 2);
    text(2, products, 3);
    text(3, products, 4);
    text(4, products, 5);
    worksheet_write_number(sheet, row, 5, static_cast<double>(products.int_at(6)), pesos);
    worksheet_write_number(sheet, row, 6, static_cast<double>(products.int_at(7)), pesos);
    worksheet_write_string(sheet, row, 7, bulk ? "A granel" : "Por unidad", nullptr);
    text(8, products, 9);
    std::vector<std::int64_t> per_branch(branches.size(), 0);
    std::int64_t total = 0;
    while (stock_row && stocks.int_at(0) < id) stock_row = stocks.step();
    while (stock_row && stocks.int_at(0) == id) {
      // A stock row for a branch that is not in the list is consumed but counted nowhere. Example:
      // 3 in the first branch and 5 in the second fill those columns with 3 and 5 and give a total
      // of 8.
      for (std::size_t b = 0; b < branches.size(); ++b) {
        if (branches[b].id == stocks.int_at(1)) {
          per_branch[b] = stocks.int_at(2);
          total += stocks.int_at(2);
        }
      }
      stock_row = stocks.step();
    }
    // Column 9 is the first branch column, right after the nine fixed headers. After the branches
    // and the total, col reaches the supplier column and then the state column.
    lxw_col_t col = 9;
    for (const auto q : per_branch) worksheet_write_number(sheet, row, col++, client_quantity(q, bulk), nullptr);
    worksheet_write_number(sheet, row, col++, client_quantity(total, bulk), nullptr);
    text(col++, products, 10);
    worksheet_write_string(sheet, row, col, products.int_at(11) != 0 ? "Activo" : "Inactivo", nullptr);
    ++row;
  }
  // Widens the SKU and barcode columns to 16 and the name column to 40.
  worksheet_set_column(sheet, 0, 1, 16, nullptr);
  worksheet_set_column(sheet, 2, 2, 40, nullptr);
  // The file is complete only after workbook_close succeeds, so it is read back only after that.
  if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("the spreadsheet could not be written");

  std::ifstream in(file.path(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace quelmora::service
