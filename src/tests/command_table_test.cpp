/*
 * Checks that CommandTable turns anything a command body throws, from an immediate or a pooled
 * body, into a CommandError with a fixed message, and that a pooled body still reads its arguments
 * after the caller's copy is gone. call() turns the callback into a future with a five-second
 * limit, so a body that never answers fails instead of hanging.
 */
#include "lib/command_table.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <stdexcept>

namespace quelmora {
namespace {

using nlohmann::json;

// This advice ends every unexpected-failure message, but never a CommandFailure's.
constexpr const char* kWhatToDo = "Intenta de nuevo y, si se repite, cierra y vuelve a abrir Quelmora.";

struct ThrowCase {
  const char* what;
  std::function<void()> thrower;
  std::string answer;
};

const std::vector<ThrowCase>& throw_cases() {
  // A CommandFailure's text passes through as is; a std::exception's what() appears in
  // parentheses; a thrown value that is no exception gets no parentheses at all.
  static const std::vector<ThrowCase> cases = {
      {"a command's own rejection", [] { throw CommandFailure("No encontré la impresora."); },
       "No encontré la impresora."},
      {"a library fault", [] { throw std::length_error("vector::reserve"); },
       std::string("Ocurrió un error inesperado (vector::reserve). ") + kWhatToDo},
      {"a JSON fault", [] { (void)json(5).get<std::string>(); },
       std::string("Ocurrió un error inesperado ([json.exception.type_error.302] type must be string, but is "
                   "number). ") +
           kWhatToDo},
      {"something that is not an exception at all", [] { throw 42; },
       std::string("Ocurrió un error inesperado. ") + kWhatToDo},
  };
  return cases;
}

Outcome call(const CommandTable& commands, const std::string& name) {
  std::promise<Outcome> answered;
  auto answer = answered.get_future();
  commands.find(name)->operator()(json::object(), [&](Outcome o) { answered.set_value(std::move(o)); });
  // A missing answer becomes an error the expected outcome can never equal, so the test fails
  // rather than blocking.
  if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return CommandError{"(no answer)"};
  return answer.get();
}

TEST(CommandTable, WhateverABodyThrowsBecomesTheCallsRejection) {
  // Both table kinds are built against one pool; each case gets a fresh table whose bodies capture
  // that case by reference.
  TaskPool pool(2);
  for (const auto& c : throw_cases()) {
    CommandTable commands;
    commands.add_immediate("immediate", [&](const json&) -> nlohmann::ordered_json {
      c.thrower();
      return "sin falla";
    });
    commands.add_pooled("pooled", pool, [&](const json&) -> nlohmann::ordered_json {
      c.thrower();
      return "sin falla";
    });
    EXPECT_EQ(call(commands, "immediate"), Outcome(CommandError{c.answer})) << c.what;
    EXPECT_EQ(call(commands, "pooled"), Outcome(CommandError{c.answer})) << c.what;
  }
}

TEST(CommandTable, APooledBodyGetsItsArgumentsAndAnswersFromTheWorker) {
  TaskPool pool(1);
  CommandTable commands;
  commands.add_pooled("echo", pool, [](const json& args) -> nlohmann::ordered_json {
    // The body reads args on the worker thread; the caller's copy has left scope by then.
    return {{"name", args.at("name")}, {"worker", true}};
  });
  std::promise<Outcome> answered;
  auto answer = answered.get_future();
  {
    // The message's arguments are gone before the worker reads them.
    const json args = {{"name", "Caja"}};
    commands.find("echo")->operator()(args, [&](Outcome o) { answered.set_value(std::move(o)); });
  }
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // ordered_json keeps "name" before "worker", so the comparison also checks key order.
  EXPECT_EQ(answer.get(), Outcome(nlohmann::ordered_json{{"name", "Caja"}, {"worker", true}}));
}

}  // namespace
}  // namespace quelmora
