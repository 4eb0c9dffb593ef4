/*
 * Replaces a file's contents on Windows. The new bytes go to a fresh temporary file in the
 * target's folder, are flushed to disk, and the file is then moved over the target. TemporaryFile
 * owns both the handle and the path, and clears the path only once the move succeeds, so any
 * exception removes the temporary file. Every error throws std::runtime_error with the system's
 * own message and code.
 */
#include "platform/file_replace.hpp"

#include <windows.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/win32/wide.hpp"

namespace quelmora {
namespace {

// The system's own description of the error, in the language Windows speaks to this user.
[[noreturn]] void fail(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // FormatMessageW allocated the text itself, so it is released with LocalFree; a fixed fallback
  // stands in when no description exists.
  std::wstring description = length > 0 && text != nullptr ? std::wstring(text, length) : L"error de Windows";
  if (text != nullptr) LocalFree(text);
  // System messages end in a period and CR LF; trimming them lets the code follow directly, e.g.
  // "Access is denied.\r\n" becomes "Access is denied (código 5)".
  while (!description.empty() && (description.back() == L'\n' || description.back() == L'\r' ||
                                  description.back() == L' ' || description.back() == L'.')) {
    description.pop_back();
  }
  throw std::runtime_error(from_wide(description) + " (código " + std::to_string(code) + ")");
}

// The temporary file until it takes the target's name; removed on every other way out.
class TemporaryFile {
 public:
  // In `folder`, under a name of its own.
  explicit TemporaryFile(const std::filesystem::path& folder) {
    std::mt19937_64 random(std::random_device{}());
    // Sixteen random names are tried; CREATE_NEW fails with ERROR_FILE_EXISTS on a clash, and that
    // is the only error that leads to another try.
    for (int attempt = 0; attempt < 16; ++attempt) {
      wchar_t name[40];
      std::swprintf(name, 40, L".quelmora-%016llx.tmp", static_cast<unsigned long long>(random()));
      path_ = folder / name;
      file_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file_ != INVALID_HANDLE_VALUE) return;
      const DWORD code = GetLastError();
      if (code != ERROR_FILE_EXISTS) {
        path_.clear();
        fail(code);
      }
    }
    path_.clear();
    fail(ERROR_FILE_EXISTS);
  }
  ~TemporaryFile() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!path_.empty()) DeleteFileW(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      // WriteFile takes a DWORD count, so a larger span is written in pieces of at most 2^30
      // bytes, advancing by what each call wrote.
      const DWORD piece = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
      DWORD written = 0;
      if (!WriteFile(file_, bytes.data(), piece, &written, nullptr)) fail(GetLastError());
      bytes = bytes.subspan(written);
    }
    // On the disk before it takes the name: a crash after the move never finds a file cut short.
    if (!FlushFileBuffers(file_)) fail(GetLastError());
    // file_ is reset before CloseHandle so that the destructor never closes the same handle again
    // if this close fails.
    const HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(file)) fail(GetLastError());
  }

  void take_name_of(const std::filesystem::path& target) {
    if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      fail(GetLastError());
    }
    path_.clear();
  }

 private:
  std::filesystem::path path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace

void replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::path target = path;
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    const auto resolved = std::filesystem::canonical(path, error);
    if (!error) target = resolved;
  }
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(L".");
  TemporaryFile temporary(folder);
  temporary.write_all(bytes);
  temporary.take_name_of(target);
}

}  // namespace quelmora
