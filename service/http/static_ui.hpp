#pragma once

#include <httplib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quelmora::service {

// Reads a file named by a URL path, only if it lies inside `root` once every "..", symbolic
// link and encoded dot is resolved. Answers nothing for a missing file or a directory.
struct FileUnderRoot {
  enum class Outcome { Found, Missing, Refused } outcome;
  std::filesystem::path path;  // canonical, when found
};
FileUnderRoot find_file_under(const std::filesystem::path& root, std::string_view url_path);

std::string content_type_for(const std::filesystem::path& file);

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

// Serves the built user interface: a file by its path, index.html for every other path (the
// app routes itself), a short Spanish page when the interface has not been built.
class StaticUi {
 public:
  explicit StaticUi(std::filesystem::path dir) : dir_(std::move(dir)) {}
  void serve(const httplib::Request& req, httplib::Response& res) const;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace quelmora::service
