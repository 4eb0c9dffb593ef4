#include "platform/gtk/pkexec_repair.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace quelmora {
namespace {

// What pkexec answers when it did not run the program.
constexpr int kPkexecDismissed = 126;  // the user closed the password dialog
constexpr int kPkexecNotAuthorized = 127;

std::uint32_t windows_code_for_errno(int error) {
  switch (error) {
    case ENOENT:
      return windows_error::kFileNotFound;
    case EACCES:
    case EPERM:
      return windows_error::kAccessDenied;
    case ENOMEM:
      return windows_error::kNotEnoughMemory;
    default:
      return windows_error::kGenFailure;
  }
}

}  // namespace

const char* cups_repair_script() {
  // A name beginning with "-" would be read as an option by the CUPS tools, which take no "--";
  // such a printer only gets the service restart.
  return R"SH(if [ -d /run/systemd/system ] && command -v systemctl >/dev/null 2>&1; then
  systemctl restart cups.service || exit 1
else
  service cups restart || exit 1
fi
sleep 0.8 || exit 1
case "$1" in
  -*) ;;
  *)
    cancel -a "$1" >/dev/null 2>&1 || true
    cupsenable "$1" >/dev/null 2>&1 || true
    ;;
esac
exit 0
)SH";
}

std::vector<std::string> PkexecRepair::command_line(const std::string& printer_name) const {
  return {elevator_, "/bin/sh", "-c", cups_repair_script(), "quelmora-reparar-impresora", printer_name};
}

RepairRun PkexecRepair::run(const std::string& printer_name, std::uint32_t wait_ms) const {
  const auto arguments = command_line(printer_name);
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // No terminal to ask on: the password is asked for by the desktop's own agent, or not at all.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return RepairRun{RepairRun::Kind::kRefused, windows_code_for_errno(spawned)};

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFSIGNALED(status)) return RepairRun{RepairRun::Kind::kFinished, 128u + static_cast<unsigned>(WTERMSIG(status))};
      const int code = WEXITSTATUS(status);
      if (code == kPkexecDismissed) return RepairRun{RepairRun::Kind::kRefused, windows_error::kCancelled};
      if (code == kPkexecNotAuthorized) return RepairRun{RepairRun::Kind::kRefused, windows_error::kAccessDenied};
      return RepairRun{RepairRun::Kind::kFinished, static_cast<std::uint32_t>(code)};
    }
    if (done < 0 && errno != EINTR) return RepairRun{RepairRun::Kind::kFinished, kExitUnreadable};
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Still running: someone must reap it when it ends, so that it does not linger as a zombie.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return RepairRun{RepairRun::Kind::kFinished, kStillRunning};
}

}  // namespace quelmora
