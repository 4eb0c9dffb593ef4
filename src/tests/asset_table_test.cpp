/*
 * Tests the embedded asset table against folders on disk: the fixture folder and the user
 * interface build. A shared check proves the table holds exactly the folder's files, that each
 * reads back byte for byte, and that every path has a slot of its own.
 */
#include "lib/asset_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "test_paths.hpp"

namespace quelmora {
namespace {

void expect_table_holds_exactly(const AssetTable& table, const std::map<std::string, std::string>& files) {
  // Equal counts, plus every file found, means the table has no extra entries.
  ASSERT_EQ(table.slot_count, files.size());
  for (const auto& [path, bytes] : files) {
    const auto read = read_asset(table, path);
    ASSERT_TRUE(read.has_value()) << path << " is not in the table";
    EXPECT_TRUE(*read == bytes) << path << " does not decompress to the file's bytes";
    // The compressed size may exceed the original only by less than 16 bytes, which bounds the
    // cost for files that do not compress.
    EXPECT_LT(table.find(path)->compressed_size, bytes.size() + 16) << path;
  }
  std::set<std::size_t> slots;
  for (const auto& [path, bytes] : files) slots.insert(table.slot_of(path));
  EXPECT_EQ(slots.size(), files.size()) << "two paths share a slot";
  EXPECT_TRUE(table.is_perfect());
}

TEST(AssetTable, HoldsEveryFixtureFileWithItsExactBytes) {
  const auto files = testing::files_under(testing::fixture_folder());
  ASSERT_EQ(files.size(), 7u);
  expect_table_holds_exactly(testing::fixture_assets(), files);
  // An empty file is present and reads as an empty string, not as absent.
  EXPECT_EQ(read_asset(testing::fixture_assets(), "/empty.txt"), std::string());
}

TEST(AssetTable, LooksUpExactCaseSensitivePathsOnly) {
  const auto& table = testing::fixture_assets();
  using namespace std::string_view_literals;
  // Differences of case, trailing or doubled slashes, a bare directory and an embedded NUL (the sv
  // literal keeps it) must all miss.
  for (const std::string_view absent : {"/INDEX.HTML"sv, "/Index.html"sv, "/cierre.html"sv, "index.html"sv,
                                        "/index.html/"sv, "/index.htm"sv, "//index.html"sv, "/fonts/tiny.ttf"sv,
                                        "/fonts"sv, "/"sv, ""sv, "/index.html\0x"sv}) {
    EXPECT_EQ(table.find(absent), nullptr) << absent;
  }
  EXPECT_NE(table.find("/Cierre.html"), nullptr);
  EXPECT_NE(table.find("/fonts/Tiny.ttf"), nullptr);
}

TEST(AssetTable, EmbedsTheUserInterfaceBuild) {
  // The real table of the host: every file of the interface build, nothing else, bytes intact.
  const auto files = testing::files_under(testing::ui_dist_folder());
  ASSERT_TRUE(files.contains("/index.html"));
  expect_table_holds_exactly(embedded_assets(), files);
  const bool has_font = std::ranges::any_of(files, [](const auto& f) { return f.first.starts_with("/fonts/Manrope-"); });
  EXPECT_TRUE(has_font);
}

}  // namespace
}  // namespace quelmora
