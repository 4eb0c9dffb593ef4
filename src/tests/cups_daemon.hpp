// A CUPS scheduler of the test's own: started as root in a fresh temporary folder, listening only on
// a Unix socket there, with its own spool, cache and logs, and stopped when the test is done. The
// machine's own scheduler, running or not, is never touched.
//
// Its queues are raw queues whose device is an AppSocket printer on 127.0.0.1 played by the
// harness, which appends every byte it receives to a file in the folder. (CUPS 2.4 hands nothing to
// a file: device from a raw queue, so the device is a socket and the harness writes the file.)
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quelmora::testing {

class CupsDaemon {
 public:
  // Throws std::runtime_error saying what kept the scheduler from starting.
  CupsDaemon();
  ~CupsDaemon();
  CupsDaemon(const CupsDaemon&) = delete;
  CupsDaemon& operator=(const CupsDaemon&) = delete;

  // The server as libcups and the CUPS tools take it (CUPS_SERVER, -h).
  std::string server() const { return (folder_ / "cups.sock").string(); }
  const std::filesystem::path& folder() const { return folder_; }

  // A new raw queue, enabled and accepting jobs; answers the file its device writes to.
  std::filesystem::path add_raw_queue(const std::string& name);

  // Runs a CUPS tool against this scheduler ("cupsdisable", {"Caja"}); throws with its output when
  // it fails.
  void run_tool(const std::string& tool, const std::vector<std::string>& arguments) const;

  // The device file's bytes once it holds at least `size` of them, or what it holds at `limit`.
  std::string wait_for_output(const std::filesystem::path& device_file, std::size_t size,
                              std::chrono::milliseconds limit = std::chrono::seconds(15)) const;

  // The scheduler's error log, for failure messages.
  std::string error_log() const;

 private:
  class Device;

  std::filesystem::path folder_;
  pid_t pid_ = -1;
  std::vector<std::unique_ptr<Device>> devices_;
};

// Runs a program and waits for it; answers its exit code and what it wrote on both streams.
struct ProgramRun {
  int exit_code = -1;
  std::string output;
};
ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& extra_environment = {});

std::string read_file(const std::filesystem::path& path);

}  // namespace quelmora::testing
