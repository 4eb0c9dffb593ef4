#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace quelmora::service {

enum class SeedMode { Demo, None };

struct Config {
  std::string host = "127.0.0.1";
  int port = 8787;  // 0 picks a free port
  std::string db_path = "var/quelmora.db";
  std::string ui_dir = "ui/dist";
  SeedMode seed = SeedMode::Demo;

  // Not flags: settings that tests (and later a settings file) may change.
  std::size_t max_body_bytes = 2 * 1024 * 1024;
  std::chrono::seconds session_lifetime = std::chrono::hours(24);
};

struct UsageError {
  std::string message;
};

// Parses the command line (without the program name). Accepts "--flag value" and
// "--flag=value".
std::variant<Config, UsageError> parse_args(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace quelmora::service
