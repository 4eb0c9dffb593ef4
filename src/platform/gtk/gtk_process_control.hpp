#pragma once

#include <string>
#include <vector>

#include "platform/process_control.hpp"

namespace quelmora {

class GtkProcessControl : public ProcessControl {
 public:
  // `arguments`: the command line this instance started with, without the program name.
  explicit GtkProcessControl(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

  void exit(int code) override;
  void restart() override;
  int exit_code() const { return exit_code_; }

 private:
  std::vector<std::string> arguments_;
  int exit_code_ = 0;
};

}  // namespace quelmora
