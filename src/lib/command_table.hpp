// The native commands a page can call: each answers once, later or at once, with a JSON value or
// with one text.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/task_pool.hpp"

namespace quelmora {

struct CommandError {
  std::string message;
  bool operator==(const CommandError&) const = default;
};

// Ordered, so that an answer object reaches the page with its fields in the order the command gave.
using Outcome = std::variant<nlohmann::ordered_json, CommandError>;

// Called exactly once per call. A command that finishes on a worker may call it from there: the
// window's side moves the answer back to its own thread.
using Reply = std::function<void(Outcome)>;

using Handler = std::function<void(const nlohmann::json& args, Reply reply)>;

// Thrown by a command's body to reject the call with its message.
class CommandFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Body = std::function<nlohmann::ordered_json(const nlohmann::json& args)>;

// The body's value, or the rejection for whatever it threw: a CommandFailure keeps its text,
// anything else becomes `unexpected_failure`. Nothing escapes.
Outcome outcome_of(const std::function<nlohmann::ordered_json()>& body) noexcept;

// The rejection for something thrown that no command meant as an answer (a fault of the host).
CommandError unexpected_failure(const std::exception_ptr& thrown);

class CommandTable {
 public:
  // Throws std::logic_error when the name is taken: two owners of one command is a wiring fault.
  void add(std::string name, Handler handler);

  // A command whose body answers before it returns, on the caller's thread.
  void add_immediate(std::string name, Body body);

  // A command whose body runs on `pool` (long waits: a dialog, a download) and answers from there.
  void add_pooled(std::string name, TaskPool& pool, Body body);

  const Handler* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace quelmora
