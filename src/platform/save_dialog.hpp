// Seam: the system's save dialog. Asked from a worker thread; blocks that worker until the
// dialog answers, never the window's loop.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace quelmora {

struct SaveFilter {
  std::string label;    // "Archivo JSON"
  std::string pattern;  // the extension as the suggested name writes it: "json", "XLSX"
};

struct SaveDialogRequest {
  std::string suggested_name;
  std::optional<SaveFilter> filter;  // none when the name has no extension
};

struct SaveChosen {
  std::filesystem::path path;
  std::string display;  // the path as text; anything that is not valid Unicode replaced by U+FFFD
};
struct SaveCancelled {};
struct SaveVanished {};  // the dialog went away without answering
struct SaveNotAPath {
  std::string reason;
};

using SaveDialogAnswer = std::variant<SaveChosen, SaveCancelled, SaveVanished, SaveNotAPath>;

class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  virtual SaveDialogAnswer ask(const SaveDialogRequest& request) = 0;
  // Once the window's loop has ended, on the window's thread: every worker still waiting gets its
  // answer, so that the pool can be joined, and later requests answer at once.
  virtual void close_all() {}
};

}  // namespace quelmora
