// Seam: giving a file new contents so that a failure part-way (a full disk, a write error) leaves
// the old file exactly as it was. The bytes go to a temporary file beside it, reach the disk, and
// only then take its name in one step. Linux: platform/gtk/posix_file_replace.cpp; Windows:
// platform/win32/win32_file_replace.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace quelmora {

// Creates the file or replaces it; a link stays a link and the file it leads to is replaced.
// Throws std::runtime_error with the system's description; the temporary file is gone by then.
void replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace quelmora
