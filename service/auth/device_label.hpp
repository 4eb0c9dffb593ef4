#pragma once

#include <string>
#include <string_view>

namespace quelmora::service {

// "Chrome en Windows" from a browser's User-Agent: how a person recognises one of their devices
// in the session list and on the phone that approves a sign-in.
std::string device_label(std::string_view user_agent);

}  // namespace quelmora::service
