#pragma once

#include "lib/asset_hash.hpp"

namespace quelmora {

// The whole life of the Linux host: start-up, the window's loop, the exit code. Anything that keeps
// it from running ends here with the fatal message.
int run_desktop(int argc, char** argv, const AssetTable& assets);

}  // namespace quelmora
