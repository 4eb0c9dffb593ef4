/*
 * Turns each relay message into a command call and passes back at most one answer. handle_message
 * checks the message's shape and hands the frame address, command name and arguments to dispatch.
 * dispatch refuses the call unless the page's origin is allowed, the command is registered and the
 * capability grants it, in that order. Every refusal and every outcome goes to the Reply the
 * caller supplied.
 */
#include "lib/bridge.hpp"

#include <fmt/format.h>

#include <atomic>
#include <memory>

namespace quelmora {

// One text serves both an origin refusal and a capability refusal, and it matches the page
// script's own refusal when no relay takes the call.
std::string not_allowed_text(std::string_view command) { return fmt::format("Command {} not allowed by ACL", command); }

std::string not_found_text(std::string_view command) { return fmt::format("Command {} not found", command); }

void Bridge::handle_message(std::string_view message, Reply reply) const {
  // With exceptions off, malformed text yields a discarded value, which is not an object, so the
  // check below rejects it like any other bad shape.
  const auto parsed = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object() || !parsed.contains("url") || !parsed["url"].is_string() || !parsed.contains("command") ||
      !parsed["command"].is_string()) {
    reply(CommandError{"El mensaje del puente no es válido."});
    return;
  }
  // Static, so the reference handed to dispatch stays valid; a missing "args" means no arguments,
  // given as an empty object.
  static const nlohmann::json kNoArgs = nlohmann::json::object();
  const auto args = parsed.find("args");
  // Both strings refer into parsed, which lives only until dispatch returns; a handler that keeps
  // arguments past that must copy them, as pooled commands do.
  dispatch(parsed["url"].get_ref<const std::string&>(), parsed["command"].get_ref<const std::string&>(),
           args == parsed.end() ? kNoArgs : *args, std::move(reply));
}

void Bridge::dispatch(std::string_view page_address, std::string_view command, const nlohmann::json& args,
                      Reply reply) const {
  // The origin is checked first, so a disallowed page gets the refusal text even for unknown names
  // and learns nothing about which commands exist.
  if (!access_.allows(page_address)) {
    reply(CommandError{not_allowed_text(command)});
    return;
  }
  const Handler* handler = commands_.find(command);
  if (handler == nullptr) {
    reply(CommandError{not_found_text(command)});
    return;
  }
  if (!capability_.grants(command)) {
    reply(CommandError{not_allowed_text(command)});
    return;
  }
  // Answered even when the handler throws instead: nothing may unwind into the web view's own
  // callbacks, and the page's promise must settle. A handler that answered before throwing keeps
  // that answer.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  // Copies of once share the flag, so the first answer is forwarded, whether it comes from the
  // handler, a worker or the catch below, and later answers are dropped.
  Reply once = [answered, reply = std::move(reply)](Outcome outcome) {
    if (!answered->exchange(true)) reply(std::move(outcome));
  };
  try {
    (*handler)(args, once);
  } catch (...) {
    once(unexpected_failure(std::current_exception()));
  }
}

}  // namespace quelmora
