/*
 * Tests saving through a dialog end to end. Each case scripts a ScriptedSaveDialog with one
 * answer, calls save_with_dialog with a suggested name and base64 text, then checks the returned
 * path, the bytes on disk, what the folder holds and the requests the dialog recorded. Separate
 * tests pin down save_dialog_request's filter per extension and how strict decode_base64 is.
 * SaveFileTest gives each test a fresh scratch folder. SmallDisk supplies a 64 KiB tmpfs so a
 * write can run out of space part-way through.
 */
#include "saving/save_file.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "platform/fake/scripted_save_dialog.hpp"
#include "saving/base64.hpp"
#include "test_paths.hpp"

namespace quelmora {
namespace {

namespace fs = std::filesystem;

// Lists only the folder's direct entries, not subfolders. Comparing the set catches any temporary
// file left beside the target.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A small file system of the test's own at `where`, mounted in a mount namespace of this process
// alone: nothing outside the test sees it, and it goes away with the process whatever happens.
class SmallDisk {
 public:
  SmallDisk(const fs::path& where, const std::string& size) : where_(where) {
    // If any step here fails, the constructor stops with problem_ set and mounted_ still false, so
    // the destructor unmounts nothing.
    if (::unshare(CLONE_NEWNS) != 0) {
      problem_ = std::string("unshare: ") + std::strerror(errno);
      return;
    }
    // Private first, so that the mount does not travel back to the namespace the test came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      problem_ = std::string("mount --make-rprivate: ") + std::strerror(errno);
      return;
    }
    // The mount point has to exist before tmpfs can be mounted on it.
    fs::create_directories(where);
    // With size "64k" the option is "size=64k", which caps the whole file system at 64 KiB.
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
      problem_ = std::string("mount tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    // MNT_DETACH unmounts lazily, so it succeeds even while something under the mount is still
    // open.
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Why there is no small disk (this process may not mount: not root), or nothing.
  const std::optional<std::string>& problem() const { return problem_; }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::optional<std::string> problem_;
};

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name go into the folder name, so separate tests and concurrent
    // runs never share a folder.
    folder_ = fs::temp_directory_path() / ("quelmora-save-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left at that path by an earlier run before the test starts.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // AWriteThatFailsSaysWhy removes owner write from the folder. Adding it back first lets
    // remove_all delete the entries.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }

  // Returns "(no failure)" whenever save_with_dialog returns, including the cancelled case. Any
  // exception other than SaveFailure propagates and fails the test.
  static std::string failure_of(std::string_view name, std::string_view base64, SaveDialog& dialog) {
    try {
      save_with_dialog(name, base64, dialog);
    } catch (const SaveFailure& failure) {
      return failure.what();
    }
    return "(no failure)";
  }

  fs::path folder_;
};

// The label follows the extension case-insensitively, while the pattern keeps its case. An unknown
// extension gets plain "Archivo". Only the last dot counts ("tar.gz" gives "gz"). A name that is
// only ".json" still has an extension. A name with no dot, a trailing dot or no characters at all
// gets no filter.
TEST(SaveFilter, LabelsAndPatternsFollowTheExtension) {
  const struct {
    const char* name;
    const char* label;  // null: no filter
    const char* pattern;
  } cases[] = {
      {"datos-cliente-7.json", "Archivo JSON", "json"},
      {"boleta-123.PDF", "Documento PDF", "PDF"},
      {"ventas.csv", "Planilla CSV", "csv"},
      {"ticket-12.bin", "Archivo de impresión", "bin"},
      {"dte.Xml", "Archivo XML", "Xml"},
      {"reporte.XLSX", "Archivo", "XLSX"},
      {"respaldo.tar.gz", "Archivo", "gz"},
      {".json", "Archivo JSON", "json"},
      {"cierre", nullptr, nullptr},
      {"cierre.", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const auto request = save_dialog_request(c.name);
    EXPECT_EQ(request.suggested_name, c.name);
    if (c.label == nullptr) {
      EXPECT_FALSE(request.filter.has_value()) << c.name;
    } else {
      // ASSERT ends the test before the filter is dereferenced while empty.
      ASSERT_TRUE(request.filter.has_value()) << c.name;
      EXPECT_EQ(request.filter->label, c.label) << c.name;
      EXPECT_EQ(request.filter->pattern, c.pattern) << c.name;
    }
  }
}

TEST(Base64, DecodesStandardTextWithEndings) {
  EXPECT_EQ(decode_base64(""), std::vector<std::uint8_t>{});
  EXPECT_EQ(decode_base64("TQ=="), (std::vector<std::uint8_t>{'M'}));
  EXPECT_EQ(decode_base64("TWE="), (std::vector<std::uint8_t>{'M', 'a'}));
  EXPECT_EQ(decode_base64("TWFu"), (std::vector<std::uint8_t>{'M', 'a', 'n'}));
  // 'A','P','8','+' are 0,15,60,62, giving the bits 000000 001111 111100 111110, which make the
  // bytes 0x00 0xFF 0x3E. Then '/','w' (63,48) give 0xFF, and their four leftover bits are zero.
  EXPECT_EQ(decode_base64("AP8+/w=="), (std::vector<std::uint8_t>{0x00, 0xFF, 0x3E, 0xFF}));
}

TEST(Base64, RefusesAnythingNotStrictlyStandard) {
  // These cover missing or partial padding, a newline, the URL-safe letters, '=' inside the text,
  // text after padding, and a leading space. "TR==" and "TWF=" are refused because their leftover
  // bits are not zero (for 'R' = 17 the low four bits are 0001). Also refused are padding alone,
  // excess padding and non-ASCII bytes.
  for (const char* bad : {"TQ", "TQ=", "TWFu\n", "TW-u", "TW_u", "T=Fu", "TQ==TQ==", "TR==", "TWF=", " TWF", "====",
                          "TWFu====", "\xC3\xB1\xC3\xB1"}) {
    EXPECT_THROW(decode_base64(bad), Base64Error) << bad;
  }
}

TEST_F(SaveFileTest, WritesTheExactBytesToTheChosenPath) {
  const auto target = folder_ / "datos-cliente-7.json";
  ScriptedSaveDialog dialog(SaveChosen{.path = target, .display = target.string()});
  // This decodes to the seven bytes compared below, including NULs and a CR LF, so the write must
  // be binary and must not stop at a zero byte.
  const auto path = save_with_dialog("datos-cliente-7.json", "AP8+/w0KAA==", dialog);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, target.string());
  // The explicit length 7 keeps the embedded NULs in the expected string.
  EXPECT_EQ(testing::read_bytes(target), std::string("\x00\xFF\x3E\xFF\x0D\x0A\x00", 7));
  ASSERT_EQ(dialog.requests().size(), 1u);
  EXPECT_EQ(dialog.requests()[0].filter->label, "Archivo JSON");
}

TEST_F(SaveFileTest, ReplacesTheContentsOfAnExistingFile) {
  const auto target = folder_ / "cierre";
  // The old contents are longer than the new ones, so any leftover tail would show if the file
  // were not replaced whole.
  std::ofstream(target) << "contenido anterior mucho más largo";
  // The unusual mode 0640 is set so the check below can tell kept permissions from the defaults of
  // a freshly created file.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ScriptedSaveDialog dialog(SaveChosen{.path = target, .display = target.string()});
  EXPECT_EQ(save_with_dialog("cierre", "TWFu", dialog), target.string());
  EXPECT_EQ(testing::read_bytes(target), "Man");
  EXPECT_FALSE(dialog.requests()[0].filter.has_value());
  // The replacement keeps the old file's permissions, and nothing else is left in the folder.
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names_in(folder_), std::set<std::string>{"cierre"});
}

// The save writes through the link to the file it points at, and leaves nothing extra beside that
// real file.
TEST_F(SaveFileTest, ALinkStaysALinkAndTheFileItLeadsToIsReplaced) {
  fs::create_directories(folder_ / "real");
  const auto real = folder_ / "real" / "ventas.csv";
  std::ofstream(real) << "antes";
  const auto link = folder_ / "ventas.csv";
  fs::create_symlink(real, link);
  ScriptedSaveDialog dialog(SaveChosen{.path = link, .display = link.string()});
  EXPECT_EQ(save_with_dialog("ventas.csv", "TWFu", dialog), link.string());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing::read_bytes(real), "Man");
  EXPECT_EQ(names_in(folder_ / "real"), std::set<std::string>{"ventas.csv"});
}

// A disk that fills up part-way through the new contents: the old file must come out of it
// exactly as it was, and no temporary file may be left taking the room.
TEST_F(SaveFileTest, AFullDiskLeavesTheOldFileAsItWas) {
  const auto disk = folder_ / "disco";
  // The disk is a local of the test body, so it is unmounted before TearDown removes the folder.
  const SmallDisk small(disk, "64k");
  if (small.problem()) GTEST_SKIP() << "no small disk: " << *small.problem();
  const auto old_file = disk / "cierre.csv";
  std::ofstream(old_file) << "contenido anterior";
  std::string too_big;  // 120 000 bytes for a disk of 64 KiB
  // Each four-character group decodes to 3 bytes, so 40000 groups give 120000 bytes, nearly twice
  // the disk.
  for (int i = 0; i < 40000; ++i) too_big += "eHh4";

  const struct {
    const char* what;
    const char* name;
    std::string base64;
    std::string failure;  // empty: saved
  } cases[] = {
      {"over the old file", "cierre.csv", too_big,
       "No se pudo guardar el archivo: No space left on device (código 28)"},
      {"as a new file", "nuevo.csv", too_big, "No se pudo guardar el archivo: No space left on device (código 28)"},
      {"what fits, on the same disk afterwards", "cierre.csv", "TWFu", ""},
  };
  // The cases run in order on the same disk. The last one succeeds only if the failed attempts
  // freed every byte they had written.
  for (const auto& c : cases) {
    const auto target = disk / c.name;
    ScriptedSaveDialog dialog(SaveChosen{.path = target, .display = target.string()});
    EXPECT_EQ(failure_of(c.name, c.base64, dialog), c.failure.empty() ? "(no failure)" : c.failure) << c.what;
    // Even the failed save of "nuevo.csv" must leave no file of that name, nor any temporary file.
    EXPECT_EQ(names_in(disk), std::set<std::string>{"cierre.csv"}) << c.what;
    const auto now = testing::read_bytes(old_file);
    const std::string expected = c.failure.empty() ? "Man" : "contenido anterior";
    // Only the size and the first 20 bytes are printed, so a failure does not dump up to 120000
    // bytes into the log.
    EXPECT_TRUE(now == expected) << c.what << ": the old file now holds " << now.size() << " bytes beginning \""
                                 << now.substr(0, 20) << "\"";
  }
}

TEST_F(SaveFileTest, AnEmptyFileSavesAnEmptyFile) {
  const auto target = folder_ / "vacio.csv";
  std::ofstream(target) << "algo";
  ScriptedSaveDialog dialog(SaveChosen{.path = target, .display = target.string()});
  // Empty base64 decodes to zero bytes, and the save still replaces the four-byte file with an
  // empty one.
  EXPECT_EQ(save_with_dialog("vacio.csv", "", dialog), target.string());
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(SaveFileTest, CancelAnswersNothingAndWritesNothing) {
  ScriptedSaveDialog dialog(SaveCancelled{});
  // A cancel returns nullopt after exactly one request, and nothing is created in the folder.
  EXPECT_EQ(save_with_dialog("reporte.XLSX", "TWFu", dialog), std::nullopt);
  EXPECT_EQ(dialog.requests().size(), 1u);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(SaveFileTest, BadBase64FailsBeforeAnyDialog) {
  ScriptedSaveDialog dialog(SaveCancelled{});
  // Base64 is checked before the dialog is asked, so neither call records a request. The position
  // in the message counts from zero: '*' is at index 2.
  EXPECT_EQ(failure_of("a.json", "TWF", dialog),
            "No se pudo leer el contenido del archivo: el largo del texto (3) no es múltiplo de 4");
  EXPECT_EQ(failure_of("a.json", "TW*u", dialog),
            "No se pudo leer el contenido del archivo: carácter no válido '*' en la posición 2");
  EXPECT_TRUE(dialog.requests().empty());
}

TEST_F(SaveFileTest, DialogFailuresCarryTheirTexts) {
  ScriptedSaveDialog vanished(SaveVanished{});
  // The dialog's own text follows a fixed prefix in the failure message.
  EXPECT_EQ(failure_of("a.json", "TWFu", vanished), "El diálogo de guardado se cerró de forma inesperada.");
  ScriptedSaveDialog not_a_path(SaveNotAPath{"sftp://servidor/a.json no es una carpeta de este equipo"});
  EXPECT_EQ(failure_of("a.json", "TWFu", not_a_path),
            "Ruta de guardado inválida: sftp://servidor/a.json no es una carpeta de este equipo");
}

TEST_F(SaveFileTest, AWriteThatFailsSaysWhy) {
  ScriptedSaveDialog missing_folder(SaveChosen{.path = folder_ / "no-existe" / "a.json", .display = "x"});
  // The message carries the errno text and number: ENOENT is 2, EISDIR is 21 and EACCES is 13 on
  // Linux.
  EXPECT_EQ(failure_of("a.json", "TWFu", missing_folder),
            "No se pudo guardar el archivo: No such file or directory (código 2)");
  fs::create_directories(folder_ / "carpeta");
  ScriptedSaveDialog a_folder(SaveChosen{.path = folder_ / "carpeta", .display = "x"});
  EXPECT_EQ(failure_of("a.json", "TWFu", a_folder), "No se pudo guardar el archivo: Is a directory (código 21)");
  // Even a write that failed against a directory must leave no temporary file in the parent
  // folder.
  EXPECT_EQ(names_in(folder_), std::set<std::string>{"carpeta"}) << "the temporary file was left behind";
  if (::geteuid() != 0) {  // root writes anywhere
    // Without write permission on the folder, nothing can be created in it.
    fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::remove);
    ScriptedSaveDialog read_only(SaveChosen{.path = folder_ / "a.json", .display = "x"});
    EXPECT_EQ(failure_of("a.json", "TWFu", read_only),
              "No se pudo guardar el archivo: Permission denied (código 13)");
  }
}

}  // namespace
}  // namespace quelmora
