// The demo cashier works in the real host window, against the real service, and the branch's
// receipt printer (a raw queue of the test's own CUPS scheduler) receives the bytes exactly as the
// service produced them: the sale ticket once per copy the company asks for, and the close ticket
// of her drawer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>

#include "cups_daemon.hpp"
#include "driving_proxy.hpp"
#include "service_process.hpp"
#include "window_harness.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using driving_proxy::DrivingProxy;
using nlohmann::json;
using quelmora::testing::CupsDaemon;
using service_process::ApiClient;
using service_process::ServiceProcess;
using window_harness::HostRun;

// The demo shop's people, as the seed prints them.
constexpr const char* kOwner = "duena@tienda-demo.cl";
constexpr const char* kCashier = "caja@tienda-demo.cl";
constexpr const char* kDemoPassword = "Demo2026!";
constexpr const char* kQueue = "Caja80";

struct SaleCase {
  const char* name;
  int ticket_copies;
};

void PrintTo(const SaleCase& sale_case, std::ostream* out) { *out << sale_case.name; }

class WindowPrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY") != nullptr) << "the window tests need a display: run them under xvfb-run -a";
    char pattern[] = "/tmp/quelmora-sale-printing-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    try {
      cups_ = std::make_unique<CupsDaemon>();
    } catch (const std::exception& error) {
      FAIL() << "the test's own CUPS scheduler did not start: " << error.what();
    }
    device_ = cups_->add_raw_queue(kQueue);
    try {
      service_ = std::make_unique<ServiceProcess>(QUELMORA_SERVICE_BINARY, QUELMORA_UI_DIST_DIR, folder_ / "service");
    } catch (const std::exception& error) {
      FAIL() << error.what();
    }
  }
  void TearDown() override {
    service_.reset();
    cups_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The branch's receipt printer becomes the test's queue.
  static void print_on_queue(const ApiClient& owner, std::int64_t branch) {
    const json answer = owner.call("PATCH", "/branches/" + std::to_string(branch), {{"ticket_printer_name", kQueue}});
    ASSERT_EQ(answer.value("ticket_printer_name", ""), kQueue) << answer.dump();
  }

  // The queue's device received exactly `expected`, and nothing is left to print.
  void expect_printed(const std::string& expected);

  fs::path folder_;
  std::unique_ptr<CupsDaemon> cups_;
  fs::path device_;
  std::unique_ptr<ServiceProcess> service_;
};

class SalePrintingWindowTest : public WindowPrintingTest, public ::testing::WithParamInterface<SaleCase> {};

// Products the cashier can sell at `branch` without any dialog on the way: sold by unit, no
// variants, with stock to spare.
json sellable_products(const json& catalogue, std::int64_t branch, std::size_t count) {
  json chosen = json::array();
  for (const auto& product : catalogue.at("products")) {
    if (product.value("sale_mode", "") != "unit" || !product.value("is_active", false) ||
        !product.value("tracks_stock", false) || !product["variant_group_id"].is_null() ||
        product.value("price", 0) <= 0) {
      continue;
    }
    const auto& stocks = product["stocks"];
    const bool spare = std::any_of(stocks.begin(), stocks.end(), [&](const json& stock) {
      return stock.value("branch_id", std::int64_t{0}) == branch &&
             stock.value("quantity", 0.0) - stock.value("reserved_quantity", 0.0) >= 3;
    });
    if (spare) chosen.push_back({{"id", product["id"]}, {"name", product["name"]}});
    if (chosen.size() == count) break;
  }
  return chosen;
}

// A driver with its plan and the kit it runs on, as the body of one script element.
std::string driver_script(const json& plan, const char* driver) {
  std::string data = plan.dump();
  for (std::size_t at = data.find("</"); at != std::string::npos; at = data.find("</", at + 3)) data.insert(at + 1, "\\");
  return "window.__DRIVER_PLAN__ = " + data + ";\n" + window_harness::read_file(QUELMORA_DRIVER_KIT) + "\n" +
         window_harness::read_file(driver);
}

// Waits until the scheduler holds no unfinished job, so the device file is final.
bool spooler_drained(const CupsDaemon& cups, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    const auto jobs = quelmora::testing::run_program({"lpstat", "-h", cups.server(), "-o"});
    if (jobs.exit_code == 0 && jobs.output.find_first_not_of(" \n") == std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Where two byte strings first differ, for a failure message that stays readable.
std::string first_difference(const std::string& got, const std::string& expected) {
  const auto [g, e] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  if (g == got.end() && e == expected.end()) return "equal";
  return "received " + std::to_string(got.size()) + " bytes, expected " + std::to_string(expected.size()) +
         "; first difference at byte " + std::to_string(g - got.begin());
}

void WindowPrintingTest::expect_printed(const std::string& expected) {
  cups_->wait_for_output(device_, expected.size(), 30s);
  ASSERT_TRUE(spooler_drained(*cups_, 30s)) << "jobs still unfinished in the scheduler: " << cups_->error_log();
  const std::string received = window_harness::read_file(device_);
  EXPECT_TRUE(received == expected) << first_difference(received, expected);
}

TEST_P(SalePrintingWindowTest, TheDemoCashierSellsAndTheReceiptPrinterGetsTheServiceBytes) {
  const SaleCase& sale_case = GetParam();

  // The shop as the owner sets it up: the cashier's branch prints on the queue, with the case's
  // copies, and its register is open so the sale goes straight to the charge.
  const ApiClient owner(service_->origin(), kOwner, kDemoPassword);
  const ApiClient cashier(service_->origin(), kCashier, kDemoPassword);
  const json cashier_user = cashier.call("GET", "/auth/me").at("user");
  const auto branch = cashier_user.at("default_branch_id").get<std::int64_t>();
  ASSERT_NO_FATAL_FAILURE(print_on_queue(owner, branch));
  const json company = owner.call("PATCH", "/companies/me", {{"ticket_copies", sale_case.ticket_copies}});
  ASSERT_EQ(company.value("ticket_copies", 0), sale_case.ticket_copies) << company.dump();
  const json register_now = cashier.call("GET", "/cash/current?branch_id=" + std::to_string(branch));
  if (register_now.is_null() || !register_now.contains("id")) {
    cashier.call("POST", "/cash/sessions", {{"branch_id", branch}, {"opening_amount", 0}, {"notes", nullptr}});
  }
  const json products = sellable_products(cashier.call("GET", "/products/pos-catalog"), branch, 2);
  ASSERT_EQ(products.size(), 2u) << "the demo shop has no two unit products with stock at branch " << branch;

  DrivingProxy proxy(service_->origin(),
                     driver_script({{"email", kCashier},
                                    {"password", kDemoPassword},
                                    {"seller", cashier_user.at("full_name")},
                                    {"products", products}},
                                   QUELMORA_SALE_DRIVER));
  HostRun host(QUELMORA_HOST_BINARY, {}, {{"QUELMORA_SERVICE_ORIGIN", proxy.origin()}, {"CUPS_SERVER", cups_->server()}},
               folder_ / "home");

  const auto outcome = proxy.wait_for_any({"done", "failed"}, 150s);
  ASSERT_TRUE(outcome.has_value()) << "the driver did not finish; what it reported: " << proxy.history().dump(2)
                                   << "\nhost: " << host.error_output();
  ASSERT_EQ(outcome->value("name", ""), "done")
      << outcome->dump(2) << "\nsteps: " << proxy.history().dump(2) << "\nhost: " << host.error_output();

  // The sale the panel showed: the page created it, so its id is in the service's answer to that
  // request; the service, asked again, knows it as paid at the cashier's branch.
  const std::string panel = outcome->at("value").value("panel", "");
  std::smatch number;
  ASSERT_TRUE(std::regex_search(panel, number, std::regex(R"(Boleta interna\s*#\s*(\d+))"))) << panel;
  const auto created = proxy.answers_to("POST", "/api/sales");
  ASSERT_EQ(created.size(), 1u) << "the page should create exactly one sale: " << proxy.history().dump(2);
  const auto sale_id = created.front().at("id").get<std::int64_t>();
  const json sale = owner.call("GET", "/sales/" + std::to_string(sale_id));
  const json& sale_number = sale.at("sale_number");
  EXPECT_EQ(sale_number.is_string() ? sale_number.get<std::string>() : sale_number.dump(), number[1].str()) << sale.dump();
  EXPECT_EQ(sale.value("status", ""), "paid");
  EXPECT_EQ(sale.value("branch_id", std::int64_t{0}), branch);

  const std::string ticket = owner.bytes("/sales/" + std::to_string(sale_id) + "/ticket.bin");
  ASSERT_FALSE(ticket.empty());
  std::string expected;
  for (int copy = 0; copy < sale_case.ticket_copies; ++copy) expected += ticket;

  expect_printed(expected);

  const auto code = host.wait(30s);
  ASSERT_TRUE(code.has_value()) << "the host did not exit after the sale";
  EXPECT_EQ(*code, 0) << host.error_output();
}

TEST_F(WindowPrintingTest, TheDemoCashierClosesHerDrawerAndTheReceiptPrinterGetsTheCloseTicket) {
  // The cashier's branch prints on the queue, and her drawer is open with a declared float.
  const ApiClient owner(service_->origin(), kOwner, kDemoPassword);
  const ApiClient cashier(service_->origin(), kCashier, kDemoPassword);
  const auto branch = cashier.call("GET", "/auth/me").at("user").at("default_branch_id").get<std::int64_t>();
  ASSERT_NO_FATAL_FAILURE(print_on_queue(owner, branch));
  const json opened = cashier.call("POST", "/cash/sessions",
                                   {{"branch_id", branch}, {"opening_amount", 35000}, {"notes", nullptr},
                                    {"idempotency_key", "window-close-opening"}});
  ASSERT_TRUE(opened.contains("id")) << opened.dump();
  const std::string session = "/cash/sessions/" + std::to_string(opened.at("id").get<std::int64_t>());

  DrivingProxy proxy(service_->origin(),
                     driver_script({{"email", kCashier}, {"password", kDemoPassword}, {"counted", "35000"}},
                                   QUELMORA_CASH_CLOSE_DRIVER));
  HostRun host(QUELMORA_HOST_BINARY, {}, {{"QUELMORA_SERVICE_ORIGIN", proxy.origin()}, {"CUPS_SERVER", cups_->server()}},
               folder_ / "home");

  const auto outcome = proxy.wait_for_any({"done", "failed"}, 150s);
  ASSERT_TRUE(outcome.has_value()) << "the driver did not finish; what it reported: " << proxy.history().dump(2)
                                   << "\nhost: " << host.error_output();
  ASSERT_EQ(outcome->value("name", ""), "done")
      << outcome->dump(2) << "\nsteps: " << proxy.history().dump(2) << "\nhost: " << host.error_output();

  const json closed = owner.call("GET", session);
  EXPECT_EQ(closed.value("status", ""), "closed") << closed.dump();
  EXPECT_EQ(closed.value("closing_declared", std::int64_t{-1}), 35000) << closed.dump();
  EXPECT_EQ(closed.value("closing_difference", std::int64_t{-1}), 0) << closed.dump();

  const std::string ticket = owner.bytes(session + "/close-ticket.bin");
  ASSERT_FALSE(ticket.empty());
  expect_printed(ticket);

  const auto code = host.wait(30s);
  ASSERT_TRUE(code.has_value()) << "the host did not exit after the close";
  EXPECT_EQ(*code, 0) << host.error_output();
}

INSTANTIATE_TEST_SUITE_P(TicketCopies, SalePrintingWindowTest,
                         ::testing::Values(SaleCase{"TwoCopies", 2}, SaleCase{"OneCopy", 1}),
                         [](const ::testing::TestParamInfo<SaleCase>& info) { return info.param.name; });

}  // namespace
