// The rejection of a printer command, with its text ready for the shop's staff.
#pragma once

#include <stdexcept>

namespace quelmora {

class PrintFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quelmora
