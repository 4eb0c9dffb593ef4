// The native commands a page can call: each answers once, later or at once, with a JSON value or
// with one text.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

class CommandTable {
 public:
  // Throws std::logic_error when the name is taken: two owners of one command is a wiring fault.
  void add(std::string name, Handler handler);

  // A command whose body answers before it returns; a CommandFailure it throws becomes the rejection.
  void add_immediate(std::string name, std::function<nlohmann::ordered_json(const nlohmann::json& args)> body);

  const Handler* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace quelmora
