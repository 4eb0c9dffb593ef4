#include "lib/command_table.hpp"

namespace quelmora {

void CommandTable::add(std::string name, Handler handler) {
  if (handlers_.contains(name)) throw std::logic_error("command registered twice: " + name);
  handlers_.emplace(std::move(name), std::move(handler));
}

void CommandTable::add_immediate(std::string name,
                                 std::function<nlohmann::ordered_json(const nlohmann::json&)> body) {
  add(std::move(name), [body = std::move(body)](const nlohmann::json& args, Reply reply) {
    Outcome outcome;
    try {
      outcome = body(args);
    } catch (const CommandFailure& failure) {
      outcome = CommandError{failure.what()};
    }
    reply(std::move(outcome));
  });
}

const Handler* CommandTable::find(std::string_view name) const {
  const auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, handler] : handlers_) out.push_back(name);
  return out;
}

}  // namespace quelmora
