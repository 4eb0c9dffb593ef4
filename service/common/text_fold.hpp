#pragma once

#include <string>
#include <string_view>

namespace quelmora::service {

// Lower case without accents ("José Núñez" → "jose nunez"), for searches that people type
// without accents. Letters outside Latin-1 stay as they are.
std::string fold_text(std::string_view text);

}  // namespace quelmora::service
