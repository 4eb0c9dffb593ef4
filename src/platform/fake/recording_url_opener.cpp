/*
 * Appends each address as one line to the log file, holding a mutex so concurrent calls do not mix
 * their lines.
 */
#include "platform/fake/recording_url_opener.hpp"

#include <fstream>
#include <stdexcept>

namespace quelmora {

void RecordingUrlOpener::open(const std::string& address) {
  std::lock_guard lock(mutex_);
  std::ofstream out(log_, std::ios::app);
  out << address << '\n';
  out.close();
  if (!out) throw std::runtime_error("cannot write " + log_.string());
}

}  // namespace quelmora
