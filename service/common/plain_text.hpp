#pragma once

// Small operations on the texts people type.

#include <string>
#include <string_view>

namespace quelmora::service {

// The text without the spaces, tabs and line ends around it.
std::string trimmed(std::string_view text);

// Letters, not bytes: the limits people are told about count what they see (UTF-8 code points).
std::size_t letters(std::string_view text);

}  // namespace quelmora::service
