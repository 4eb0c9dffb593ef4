/*
 * Keeps the registered commands by name and wraps command bodies so every outcome, a value or a
 * thrown error, reaches the reply as an Outcome. add_immediate answers on the caller's thread and
 * add_pooled on a worker of the given pool. Both go through add, which rejects duplicate names.
 */
#include "lib/command_table.hpp"

namespace quelmora {

void CommandTable::add(std::string name, Handler handler) {
  if (handlers_.contains(name)) throw std::logic_error("command registered twice: " + name);
  handlers_.emplace(std::move(name), std::move(handler));
}

Outcome outcome_of(const std::function<nlohmann::ordered_json()>& body) noexcept {
  // CommandFailure derives from std::runtime_error, so it must be caught before the catch-all,
  // which would replace its text with the generic wording.
  try {
    return body();
  } catch (const CommandFailure& failure) {
    return CommandError{failure.what()};
  } catch (...) {
    return unexpected_failure(std::current_exception());
  }
}

CommandError unexpected_failure(const std::exception_ptr& thrown) {
  static constexpr const char* kWhatToDo = "Intenta de nuevo y, si se repite, cierra y vuelve a abrir Quelmora.";
  try {
    // Rethrowing is the only way to learn the type behind an exception_ptr; a std::exception adds
    // its what() in parentheses, anything else gets the bare wording.
    std::rethrow_exception(thrown);
  } catch (const std::exception& error) {
    return CommandError{std::string("Ocurrió un error inesperado (") + error.what() + "). " + kWhatToDo};
  } catch (...) {
    return CommandError{std::string("Ocurrió un error inesperado. ") + kWhatToDo};
  }
}

void CommandTable::add_immediate(std::string name, Body body) {
  add(std::move(name), [body = std::move(body)](const nlohmann::json& args, Reply reply) {
    reply(outcome_of([&] { return body(args); }));
  });
}

void CommandTable::add_pooled(std::string name, TaskPool& pool, Body body) {
  // The pool is captured by reference, so it must outlive the table and every call still waiting
  // on it.
  add(std::move(name), [&pool, body = std::move(body)](const nlohmann::json& args, Reply reply) {
    // The arguments belong to the message, which is gone by the time a worker gets to them.
    pool.post([body, args, reply = std::move(reply)] { reply(outcome_of([&] { return body(args); })); });
  });
}

// The transparent comparator lets a string_view be looked up without building a string; the result
// points into the map and is null for unknown names.
const Handler* CommandTable::find(std::string_view name) const {
  const auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

// Sorted by name, since the map is ordered.
std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, handler] : handlers_) out.push_back(name);
  return out;
}

}  // namespace quelmora
