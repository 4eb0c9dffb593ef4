#pragma once

// The company's ticket and label settings as the owner changes them: every value checked for its
// type and range before it is stored, so the layouts never meet a value they cannot print.

#include <string_view>

#include "http/contract.hpp"
#include "http/json_body.hpp"

namespace quelmora::service::printing {

bool is_printing_setting(std::string_view name);

// The printing settings present in `body`, checked and normalised (texts trimmed, blank texts as
// null), ready to merge over the stored ones. Each problem is added to `fields` in Spanish.
json read_printing_settings(const json& body, BodyFields& fields);

// A branch's printer name: a text of at most 200 characters, trimmed, blank as null.
json read_printer_name(BodyFields& fields, std::string_view name, const char* too_long_message);

}  // namespace quelmora::service::printing
