/*
 * Runs the CUPS test harness. run_program starts a tool with its output captured in a temporary
 * file. CupsDaemon writes its own configuration into a fresh folder, starts cupsd there in the
 * foreground and polls its Unix socket until it answers. add_raw_queue pairs each queue with a
 * Device, a loopback listener thread that appends what it receives to a file, which
 * wait_for_output polls. Teardown stops cupsd first, then joins the devices, then removes the
 * folder.
 */
#include "cups_daemon.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "child_process.hpp"

extern char** environ;

namespace quelmora::testing {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// The file is truncated first; the write fails only if the stream is left in a failed state.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("no se pudo escribir " + path.string());
}

// The extra variables go ahead of the inherited ones. posix_spawnp searches PATH, so tools such as
// "lpadmin" can be named bare.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_environment,
            const fs::path& output) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment_text(extra_environment);
  for (char** e = environ; *e != nullptr; ++e) environment_text.emplace_back(*e);
  std::vector<char*> environment;
  // These pointers point into environment_text, which must stay alive until the spawn call
  // returns.
  for (auto& e : environment_text) environment.push_back(e.data());
  environment.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // This dup must come after the open, so that standard error copies the file just opened and both
  // streams land in one file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number instead of setting errno, so it is passed to strerror
  // directly.
  if (error != 0) throw std::runtime_error("no se pudo ejecutar " + argv[0] + ": " + std::strerror(error));
  return pid;
}

// Returns true only when something accepts on the socket path; the path is cut to fit sun_path.
bool socket_answers(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// mkstemp only reserves a unique name; the child reopens that file with truncation for its output.
ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& extra_environment) {
  char name[] = "/tmp/quelmora-run-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  ::close(fd);
  const pid_t pid = spawn(argv, extra_environment, name);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
  ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_file(name)};
  fs::remove(name);
  return run;
}

// An AppSocket printer on a free port of 127.0.0.1 that appends what it receives to a file.
class CupsDaemon::Device {
 public:
  // Creating the file empty first lets a test take its size before any job arrives.
  explicit Device(fs::path file) : file_(std::move(file)) {
    write_file(file_, "");
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address has port 0, so the kernel picks a free port, and getsockname reads it
    // back.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error(std::string("no se pudo abrir el puerto del dispositivo: ") + std::strerror(errno));
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last, so serve() sees a listening socket.
    thread_ = std::thread([this] { serve(); });
  }
  ~Device() {
    // The flag is set before shutdown, so the failed accept that shutdown causes is read as a stop
    // and not retried.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  int port() const { return port_; }

 private:
  // Serves one connection at a time, appending its bytes until the peer closes or recv fails, then
  // waits for the next connection.
  void serve() {
    while (!stopping_) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) {
        if (stopping_) return;
        continue;
      }
      // Written as it arrives, so a test can watch the bytes land.
      std::ofstream out(file_, std::ios::binary | std::ios::app);
      char buffer[16384];
      while (true) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        out.write(buffer, got);
        // Flushing after each chunk lets wait_for_output see partial jobs while they are still
        // arriving.
        out.flush();
      }
      ::close(connection);
    }
  }

  fs::path file_;
  int listener_ = -1;
  int port_ = 0;
  // Atomic because the destructor writes it on another thread while serve() reads it.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

CupsDaemon::CupsDaemon() {
  if (::geteuid() != 0) {
    throw std::runtime_error("the CUPS tests start their own cupsd and must run as root (the CI machine does)");
  }
  const char* cupsd = "/usr/sbin/cupsd";
  if (!fs::exists(cupsd)) throw std::runtime_error("no /usr/sbin/cupsd: install the cups package (scripts/bootstrap)");

  char pattern[] = "/tmp/quelmora-cupsd-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  // The filters and backends run as the scheduler's own user, which must reach the spool folder.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  // The subfolders that cups-files.conf below points at.
  for (const char* sub : {"spool", "cache", "state", "log", "tmp"}) fs::create_directories(folder_ / sub);
  const std::string f = folder_.string();
  // The scheduler listens only on server(), the socket in the folder, and its policy allows every
  // operation without authentication.
  write_file(folder_ / "cupsd.conf",
             "LogLevel warn\n"
             "Listen " + server() + "\n"
             "Browsing No\n"
             "BrowseLocalProtocols none\n"
             "WebInterface No\n"
             "DefaultAuthType None\n"
             "DefaultPolicy tests\n"
             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
             "<Policy tests>\n"
             "  JobPrivateAccess all\n  JobPrivateValues none\n"
             "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
             "  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n"
             "</Policy>\n");
  // Every path the scheduler writes to is kept inside the temporary folder.
  write_file(folder_ / "cups-files.conf",
             "ServerRoot " + f + "\n"
             "StateDir " + f + "/state\n"
             "CacheDir " + f + "/cache\n"
             "RequestRoot " + f + "/spool\n"
             "TempDir " + f + "/tmp\n"
             "ErrorLog " + f + "/log/error_log\n"
             "AccessLog " + f + "/log/access_log\n"
             "PageLog " + f + "/log/page_log\n"
             "FileDevice Yes\n"
             "SystemGroup root\n");

  const std::string conf = (folder_ / "cupsd.conf").string();
  const std::string files = (folder_ / "cups-files.conf").string();
  const std::string out = (folder_ / "cupsd.out").string();
  // With -f, cupsd stays in the foreground, so pid_ is the scheduler itself, and waitpid and kill
  // act on it.
  pid_ = test_process::start_child({cupsd, "-f", "-c", conf, "-s", files}, {.log = out});
  const auto until = std::chrono::steady_clock::now() + 15s;
  // Polls every 20 ms. A scheduler that has already exited is reaped, and its own output plus the
  // error log go into the exception.
  while (!socket_answers(server())) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("cupsd ended at start: " + read_file(folder_ / "cupsd.out") + error_log());
    }
    if (std::chrono::steady_clock::now() > until) {
      throw std::runtime_error("cupsd did not answer on " + server() + " within 15 s: " + error_log());
    }
    std::this_thread::sleep_for(20ms);
  }
}

// Asks for a stop with SIGTERM, waits up to 5 s, then kills and reaps the scheduler.
CupsDaemon::~CupsDaemon() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (::waitpid(pid_, nullptr, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
  }
  // Devices are joined before the folder is removed, so no serve thread writes into a deleted
  // file; the error_code form keeps the destructor from throwing.
  devices_.clear();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

// This is the ErrorLog path set in cups-files.conf.
std::string CupsDaemon::error_log() const { return read_file(folder_ / "log" / "error_log"); }

fs::path CupsDaemon::add_raw_queue(const std::string& name) {
  // Files are named by queue count, so the first queue writes device-0.bin.
  const fs::path file = folder_ / ("device-" + std::to_string(devices_.size()) + ".bin");
  devices_.push_back(std::make_unique<Device>(file));
  run_tool("lpadmin", {"-p", name, "-v", "socket://127.0.0.1:" + std::to_string(devices_.back()->port()), "-E"});
  return file;
}

void CupsDaemon::run_tool(const std::string& tool, const std::vector<std::string>& arguments) const {
  // "-h server()" points every tool at this scheduler and never at the machine's own.
  std::vector<std::string> argv{tool, "-h", server()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const auto run = run_program(argv);
  if (run.exit_code != 0) {
    std::string line;
    for (const auto& a : argv) line += a + " ";
    throw std::runtime_error(line + "failed (" + std::to_string(run.exit_code) + "): " + run.output);
  }
}

// Rereads the whole file every 20 ms and returns as soon as it holds `size` bytes, or returns
// whatever it holds at the limit; callers compare only the part after the size they saw before
// printing.
std::string CupsDaemon::wait_for_output(const fs::path& device_file, std::size_t size,
                                        std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::string bytes = read_file(device_file);
  while (bytes.size() < size && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(20ms);
    bytes = read_file(device_file);
  }
  return bytes;
}

}  // namespace quelmora::testing
