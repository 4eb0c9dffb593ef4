// Strict decoding of a command's named arguments. Keys the command does not read are ignored; a
// key it reads must be present and of the right type.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_table.hpp"

namespace quelmora {

class Args {
 public:
  Args(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}

  std::string text(std::string_view key) const;
  std::int32_t int32(std::string_view key) const;
  std::vector<std::uint8_t> bytes(std::string_view key) const;

 private:
  const nlohmann::json& require(std::string_view key) const;
  [[noreturn]] void invalid(std::string_view key, std::string_view reason) const;

  std::string command_;
  const nlohmann::json& args_;
};

// "integer `5`", "string \"abc\"", "null": how a decoding failure names the value it found.
std::string describe_json_value(const nlohmann::json& value);

}  // namespace quelmora
