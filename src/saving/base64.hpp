// Strict standard Base64: the standard alphabet, "=" endings required, nothing else accepted.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace quelmora {

class Base64Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws Base64Error with a description of the first fault found.
std::vector<std::uint8_t> decode_base64(std::string_view text);

}  // namespace quelmora
