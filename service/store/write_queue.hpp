#pragma once

// Writers of one database file take turns here, first come first served, before their
// transaction begins. SQLite's own busy handler makes a waiting writer sleep and retry, so under
// many concurrent writers the answers grow slow and unfair; a queue in the process wakes each in
// turn the moment the one before commits. Readers never queue (WAL lets them read meanwhile).

#include <condition_variable>
#include <deque>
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
  // Each waiter sleeps on its own signal and the one leaving hands the turn to the first in line
  // only: waking every waiter at each commit made them all fight for the processor to find out
  // whose turn it was.
  struct Waiter {
    std::condition_variable signal;
    bool has_turn = false;
  };
  std::mutex mutex_;
  bool taken_ = false;
  std::deque<Waiter*> waiting_;
};

// The one queue of a database file in this process, shared by all its connections.
std::shared_ptr<WriteQueue> write_queue_for(const std::string& path);

}  // namespace quelmora::service
