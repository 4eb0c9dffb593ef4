// An opener that writes each address to a file, one a line, instead of launching anything.
#pragma once

#include <filesystem>
#include <mutex>

#include "platform/url_opener.hpp"

namespace quelmora {

class RecordingUrlOpener : public UrlOpener {
 public:
  explicit RecordingUrlOpener(std::filesystem::path log) : log_(std::move(log)) {}
  void open(const std::string& address) override;

 private:
  std::filesystem::path log_;
  std::mutex mutex_;
};

}  // namespace quelmora
