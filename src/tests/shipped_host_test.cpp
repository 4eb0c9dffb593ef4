// The shipped host holds no part of the test builds: no fake of a seam and no test switch, so no
// setting on a shop's computer can make a save skip its dialog or a link go to a log. The same
// search finds those parts in the test build of the host, so finding nothing in `quelmora` means
// they are absent, not that the search cannot see them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string binary(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Class names reach a binary through its type information even when its symbols are stripped;
// the switches are the names of the environment variables the test build reads.
constexpr const char* kTestOnly[] = {"ScriptedSaveDialog", "ScriptedSpooler", "RecordingUrlOpener",
                                     "QUELMORA_TEST_"};

TEST(ShippedHost, HoldsNoFakeAndNoTestSwitch) {
  const std::string shipped = binary(QUELMORA_HOST_BINARY);
  ASSERT_GT(shipped.size(), 1000000u) << QUELMORA_HOST_BINARY << " was not read";
  for (const char* part : kTestOnly) EXPECT_EQ(shipped.find(part), std::string::npos) << part;
}

TEST(ShippedHost, TheSameSearchFindsThemInTheTestBuild) {
  const std::string test_build = binary(QUELMORA_TEST_HOST_BINARY);
  for (const char* part : {"ScriptedSaveDialog", "RecordingUrlOpener", "QUELMORA_TEST_SAVE_DIALOG",
                           "QUELMORA_TEST_SAVE_DIALOG_HOLD", "QUELMORA_TEST_OPENER_LOG",
                           "QUELMORA_TEST_EXIT_AFTER_FIRST_PAINT"}) {
    EXPECT_NE(test_build.find(part), std::string::npos) << part;
  }
}

}  // namespace
