// Lookup plus decompression in the embedded asset table, as each request of the local scheme does.
#include <benchmark/benchmark.h>

#include <string>

#include "lib/asset_table.hpp"

namespace {

// Skips with an error when the path is missing, so no failed lookup runs inside the loop. Each
// iteration looks up and decompresses the file, and the byte total gives the throughput.
void serve(benchmark::State& state, const std::string& path) {
  const auto& table = quelmora::embedded_assets();
  if (table.find(path) == nullptr) {
    state.SkipWithError(("not in the embedded table: " + path).c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto file = quelmora::read_asset(table, path);
    benchmark::DoNotOptimize(file->data());
    bytes += file->size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// Times find alone, without decompression, so the lookup cost can be told apart from the serve
// figures.
void lookup_only(benchmark::State& state) {
  const auto& table = quelmora::embedded_assets();
  for (auto _ : state) benchmark::DoNotOptimize(table.find("/fonts/Manrope-Regular.woff2"));
}

BENCHMARK_CAPTURE(serve, index_html, std::string("/index.html"));
BENCHMARK_CAPTURE(serve, manrope_regular_woff2, std::string("/fonts/Manrope-Regular.woff2"));
BENCHMARK(lookup_only);

}  // namespace

BENCHMARK_MAIN();
