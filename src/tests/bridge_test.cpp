/*
 * Tests the Bridge's gatekeeping between page origins and native commands. The fixture allows one
 * origin and registers the app queries, a stub print_raw_bytes that counts its calls and echoes
 * printerName, and a command outside the default capability. Each call collects its one outcome
 * synchronously. The tests pin down the exact error texts and the order of checks: origin, then
 * registration, then capability.
 */
#include "lib/bridge.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "lib/host_facilities.hpp"

namespace quelmora {
namespace {

using nlohmann::json;

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() : access_("http://127.0.0.1:8787") {
    register_app_queries(commands_);
    commands_.add("print_raw_bytes", [this](const json& args, Reply reply) {
      ++printer_calls_;
      reply(json(args.value("printerName", "")));
    });
    commands_.add("not_granted_command", [](const json&, Reply reply) { reply(json("ran")); });
  }

  // Expects the answer during dispatch. A call that never answers fails the check and returns a
  // placeholder error, so the comparison still runs.
  Outcome call(std::string_view page, std::string_view command, const json& args = json::object()) {
    std::optional<Outcome> outcome;
    bridge_.dispatch(page, command, args, [&](Outcome o) { outcome = std::move(o); });
    EXPECT_TRUE(outcome.has_value()) << "the call never answered";
    return outcome.value_or(CommandError{"(no answer)"});
  }

  CommandTable commands_;
  OriginAccess access_;
  Bridge bridge_{commands_, access_, kDefaultCapability};
  int printer_calls_ = 0;
};

TEST_F(BridgeTest, AnswersAllowedPages) {
  EXPECT_EQ(call("http://127.0.0.1:8787/", "app_version"), Outcome(json("0.53.0")));
  EXPECT_EQ(call("quelmora://app/vender", "app_version"), Outcome(json("0.53.0")));
}

TEST_F(BridgeTest, RefusesEveryCommandToOtherOrigins) {
  // A different port and the name localhost count as other origins. The ACL answer comes before
  // any lookup, since even a command that does not exist gets it.
  for (const char* page : {"http://127.0.0.1:8788/", "http://localhost:8787/", "https://evil.test/frame.html"}) {
    for (const char* command : {"app_version", "print_raw_bytes", "list_printers", "no_such_command"}) {
      EXPECT_EQ(call(page, command, {{"printerName", "Caja"}}),
                Outcome(CommandError{std::string("Command ") + command + " not allowed by ACL"}))
          << page << " " << command;
    }
  }
  // The stub never ran, so each refusal happened before the handler.
  EXPECT_EQ(printer_calls_, 0);
}

TEST_F(BridgeTest, UnknownCommandsAreNotFoundAndUngrantedOnesRefused) {
  EXPECT_EQ(call("http://127.0.0.1:8787/", "no_such_command"), Outcome(CommandError{"Command no_such_command not found"}));
  // Granted to the window but not yet part of this host: the page learns the host lacks it.
  EXPECT_EQ(call("http://127.0.0.1:8787/", "list_printers"), Outcome(CommandError{"Command list_printers not found"}));
  EXPECT_EQ(call("http://127.0.0.1:8787/", "not_granted_command"),
            Outcome(CommandError{"Command not_granted_command not allowed by ACL"}));
}

TEST_F(BridgeTest, AHandlerThatThrowsStillAnswersExactlyOnce) {
  commands_.add("list_printers", [](const json&, Reply) { throw std::runtime_error("sin memoria"); });
  commands_.add("test_print", [](const json&, Reply reply) {
    reply(json("listo"));
    // Throwing after replying must not add a second answer: only "listo" is recorded for this
    // call.
    throw 7;
  });
  std::vector<Outcome> answers;
  const auto collect = [&](Outcome o) { answers.push_back(std::move(o)); };
  ASSERT_NO_THROW(bridge_.dispatch("http://127.0.0.1:8787/", "list_printers", json::object(), collect));
  ASSERT_NO_THROW(bridge_.dispatch("http://127.0.0.1:8787/", "test_print", json::object(), collect));
  // A thrown std::exception becomes a Spanish error that carries its message.
  EXPECT_EQ(answers, (std::vector<Outcome>{
                         CommandError{"Ocurrió un error inesperado (sin memoria). Intenta de nuevo y, si se repite, "
                                      "cierra y vuelve a abrir Quelmora."},
                         json("listo")}));
}

TEST_F(BridgeTest, ReadsRelayMessages) {
  std::optional<Outcome> outcome;
  // Relay messages carry the page URL, which is checked like the page argument of dispatch.
  bridge_.handle_message(R"({"url":"http://127.0.0.1:8787/x","command":"print_raw_bytes","args":{"printerName":"Caja"}})",
                         [&](Outcome o) { outcome = std::move(o); });
  EXPECT_EQ(outcome, Outcome(json("Caja")));

  bridge_.handle_message(R"({"url":"http://127.0.0.1:9999/x","command":"print_raw_bytes","args":{}})",
                         [&](Outcome o) { outcome = std::move(o); });
  EXPECT_EQ(outcome, Outcome(CommandError{"Command print_raw_bytes not allowed by ACL"}));

  // Empty, truncated, non-object, url-less and non-string-url messages each still get one
  // CommandError answer.
  for (const char* broken : {"", "{", "[]", R"({"command":"app_version"})", R"({"url":5,"command":"app_version"})"}) {
    outcome.reset();
    bridge_.handle_message(broken, [&](Outcome o) { outcome = std::move(o); });
    ASSERT_TRUE(outcome.has_value()) << broken;
    EXPECT_TRUE(std::holds_alternative<CommandError>(*outcome)) << broken;
  }
}

}  // namespace
}  // namespace quelmora
