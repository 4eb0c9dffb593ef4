#include "saving/save_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fake/scripted_save_dialog.hpp"
#include "saving/base64.hpp"
#include "test_paths.hpp"

namespace quelmora {
namespace {

namespace fs = std::filesystem;

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("quelmora-save-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }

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
  EXPECT_EQ(decode_base64("AP8+/w=="), (std::vector<std::uint8_t>{0x00, 0xFF, 0x3E, 0xFF}));
}

TEST(Base64, RefusesAnythingNotStrictlyStandard) {
  for (const char* bad : {"TQ", "TQ=", "TWFu\n", "TW-u", "TW_u", "T=Fu", "TQ==TQ==", "TR==", "TWF=", " TWF", "====",
                          "TWFu====", "\xC3\xB1\xC3\xB1"}) {
    EXPECT_THROW(decode_base64(bad), Base64Error) << bad;
  }
}

TEST_F(SaveFileTest, WritesTheExactBytesToTheChosenPath) {
  const auto target = folder_ / "datos-cliente-7.json";
  ScriptedSaveDialog dialog(SaveChosen{.path = target, .display = target.string()});
  const auto path = save_with_dialog("datos-cliente-7.json", "AP8+/w0KAA==", dialog);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, target.string());
  EXPECT_EQ(testing::read_bytes(target), std::string("\x00\xFF\x3E\xFF\x0D\x0A\x00", 7));
  ASSERT_EQ(dialog.requests().size(), 1u);
  EXPECT_EQ(dialog.requests()[0].filter->label, "Archivo JSON");
}

TEST_F(SaveFileTest, ReplacesTheContentsOfAnExistingFile) {
  const auto target = folder_ / "cierre";
  std::ofstream(target) << "contenido anterior mucho más largo";
  ScriptedSaveDialog dialog(SaveChosen{.path = target, .display = target.string()});
  EXPECT_EQ(save_with_dialog("cierre", "TWFu", dialog), target.string());
  EXPECT_EQ(testing::read_bytes(target), "Man");
  EXPECT_FALSE(dialog.requests()[0].filter.has_value());
}

TEST_F(SaveFileTest, AnEmptyFileSavesAnEmptyFile) {
  const auto target = folder_ / "vacio.csv";
  std::ofstream(target) << "algo";
  ScriptedSaveDialog dialog(SaveChosen{.path = target, .display = target.string()});
  EXPECT_EQ(save_with_dialog("vacio.csv", "", dialog), target.string());
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(SaveFileTest, CancelAnswersNothingAndWritesNothing) {
  ScriptedSaveDialog dialog(SaveCancelled{});
  EXPECT_EQ(save_with_dialog("reporte.XLSX", "TWFu", dialog), std::nullopt);
  EXPECT_EQ(dialog.requests().size(), 1u);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(SaveFileTest, BadBase64FailsBeforeAnyDialog) {
  ScriptedSaveDialog dialog(SaveCancelled{});
  EXPECT_EQ(failure_of("a.json", "TWF", dialog),
            "No se pudo leer el contenido del archivo: el largo del texto (3) no es múltiplo de 4");
  EXPECT_EQ(failure_of("a.json", "TW*u", dialog),
            "No se pudo leer el contenido del archivo: carácter no válido '*' en la posición 2");
  EXPECT_TRUE(dialog.requests().empty());
}

TEST_F(SaveFileTest, DialogFailuresCarryTheirTexts) {
  ScriptedSaveDialog vanished(SaveVanished{});
  EXPECT_EQ(failure_of("a.json", "TWFu", vanished), "El diálogo de guardado se cerró de forma inesperada.");
  ScriptedSaveDialog not_a_path(SaveNotAPath{"sftp://servidor/a.json no es una carpeta de este equipo"});
  EXPECT_EQ(failure_of("a.json", "TWFu", not_a_path),
            "Ruta de guardado inválida: sftp://servidor/a.json no es una carpeta de este equipo");
}

TEST_F(SaveFileTest, AWriteThatFailsSaysWhy) {
  ScriptedSaveDialog missing_folder(SaveChosen{.path = folder_ / "no-existe" / "a.json", .display = "x"});
  EXPECT_EQ(failure_of("a.json", "TWFu", missing_folder),
            "No se pudo guardar el archivo: No such file or directory (código 2)");
  ScriptedSaveDialog a_folder(SaveChosen{.path = folder_, .display = "x"});
  EXPECT_EQ(failure_of("a.json", "TWFu", a_folder), "No se pudo guardar el archivo: Is a directory (código 21)");
  if (::geteuid() != 0) {  // root writes anywhere
    fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::remove);
    ScriptedSaveDialog read_only(SaveChosen{.path = folder_ / "a.json", .display = "x"});
    EXPECT_EQ(failure_of("a.json", "TWFu", read_only),
              "No se pudo guardar el archivo: Permission denied (código 13)");
  }
}

TEST(SaveFileDiskFull, AShortWriteIsAFailureNotASuccess) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ScriptedSaveDialog full(SaveChosen{.path = "/dev/full", .display = "/dev/full"});
  try {
    save_with_dialog("a.bin", "TWFu", full);
    ADD_FAILURE() << "writing to a full device reported success";
  } catch (const SaveFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), "No se pudo guardar el archivo: No space left on device (código 28)");
  }
}

}  // namespace
}  // namespace quelmora
