// Cold start to the first paint of the embedded start page: the host against a bare WebKitGTK
// window loading the same page. Prints both medians and the ratio, the host's overhead over the
// web engine itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Milliseconds from starting the program to its first-paint line; negative when it never came.
double time_to_first_paint(const std::vector<std::string>& command, const std::filesystem::path& home) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    // The engine's own notices would drown the figures.
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDERR_FILENO);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    ::setenv("QUELMORA_TEST_EXIT_AFTER_FIRST_PAINT", "1", 1);
    std::vector<char*> argv;
    for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  const auto painted = std::chrono::steady_clock::now();
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (line.rfind("first-paint-ms", 0) != 0) return -1;
  return std::chrono::duration<double, std::milli>(painted - started).count();
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

}  // namespace

int main() {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fprintf(stderr, "host_cold_start needs a display (run it under xvfb-run -a)\n");
    return 2;
  }
  constexpr int kRuns = 7;
  const auto home = std::filesystem::temp_directory_path() / ("quelmora-cold-start-" + std::to_string(::getpid()));
  std::vector<double> host;
  std::vector<double> bare;
  // Alternating runs, so that both see the same machine load; each starts with an empty profile.
  for (int run = 0; run < kRuns; ++run) {
    std::filesystem::remove_all(home);
    const double h = time_to_first_paint({QUELMORA_HOST_BINARY, "--embedded"}, home);
    std::filesystem::remove_all(home);
    const double b = time_to_first_paint({QUELMORA_BARE_WINDOW_BINARY, QUELMORA_UI_DIST_DIR}, home);
    if (h < 0 || b < 0) {
      std::fprintf(stderr, "a run never reached its first paint (host %.1f, bare %.1f)\n", h, b);
      std::filesystem::remove_all(home);
      return 1;
    }
    host.push_back(h);
    bare.push_back(b);
  }
  std::filesystem::remove_all(home);
  const double host_ms = median(host);
  const double bare_ms = median(bare);
  std::printf("cold start to first paint of the embedded start page (median of %d runs)\n", kRuns);
  std::printf("  host (quelmora --embedded):   %8.1f ms\n", host_ms);
  std::printf("  bare WebKitGTK window:        %8.1f ms\n", bare_ms);
  std::printf("  ratio host / bare:            %8.2f\n", host_ms / bare_ms);
  return 0;
}
