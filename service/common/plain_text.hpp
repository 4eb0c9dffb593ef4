#pragma once

// Small operations on the texts people type.

#include <string>
#include <string_view>

namespace quelmora::service {

// The text without the spaces, tabs and line ends around it.
std::string trimmed(std::string_view text);

}  // namespace quelmora::service
