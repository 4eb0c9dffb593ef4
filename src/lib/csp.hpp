// The content-security policy of pages served from the embedded copy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelmora {

// `ingest_hosts`: the error-monitoring ingest host patterns, separated by spaces.
// `script_hashes`: "'sha256-…'" of each script the host injects.
std::string content_security_policy(std::string_view service_origin, std::string_view ingest_hosts,
                                    const std::vector<std::string>& script_hashes);

}  // namespace quelmora
