#pragma once

#include "http/contract.hpp"

namespace quelmora::service {

// The company's switches and settings that screens read through the signed-in context, with
// the value a company has until it changes one. A company row stores only what it changed (in
// `settings`); answers merge the two. A new setting is one more line here.
const json& company_setting_defaults();

}  // namespace quelmora::service
