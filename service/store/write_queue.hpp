#pragma once

// Writers of one database file take turns here, first come first served, before their
// transaction begins. SQLite's own busy handler makes a waiting writer sleep and retry, so under
// many concurrent writers the answers grow slow and unfair; a queue in the process wakes each in
// turn the moment the one before commits. Readers never queue (WAL lets them read meanwhile).

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace quelmora::service {

class WriteQueue {
 public:
  // Blocks until every writer that came earlier has left.
  void enter();
  void leave();

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
};

// The one queue of a database file in this process, shared by all its connections.
std::shared_ptr<WriteQueue> write_queue_for(const std::string& path);

}  // namespace quelmora::service
