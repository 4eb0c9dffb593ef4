#include "platform/file_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace quelmora {
namespace {

[[noreturn]] void fail(int code) {
  throw std::runtime_error(std::string(std::strerror(code)) + " (código " + std::to_string(code) + ")");
}

// The temporary file until it takes the target's name; removed on every other way out.
class TemporaryFile {
 public:
  // In `folder`, under a hidden name of its own.
  explicit TemporaryFile(const std::filesystem::path& folder) {
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 16; ++attempt) {
      char name[40];
      std::snprintf(name, sizeof name, ".quelmora-%016llx.tmp", static_cast<unsigned long long>(random()));
      path_ = folder / name;
      // 0666 less the umask: what any new file gets here.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (fd_ >= 0) return;
      if (errno != EEXIST) {
        const int code = errno;
        path_.clear();
        fail(code);
      }
    }
    path_.clear();
    fail(EEXIST);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void set_permissions(mode_t mode) {
    if (::fchmod(fd_, mode) != 0) fail(errno);
  }

  void write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    // On the disk before it takes the name: a crash after the rename never finds a file cut short.
    if (::fsync(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
  }

  void take_name_of(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) fail(errno);
    path_.clear();
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace

void replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::path target = path;
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    const auto resolved = std::filesystem::canonical(path, error);
    if (!error) target = resolved;
  }
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  TemporaryFile temporary(folder);
  // A replaced file keeps its permissions.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) temporary.set_permissions(old.st_mode & 07777);
  temporary.write_all(bytes);
  temporary.take_name_of(target);
}

}  // namespace quelmora
