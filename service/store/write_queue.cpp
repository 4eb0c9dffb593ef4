#include "store/write_queue.hpp"

#include <filesystem>
#include <map>

namespace quelmora::service {

void WriteQueue::enter() {
  std::unique_lock lock(mutex_);
  if (!taken_) {
    taken_ = true;
    return;
  }
  Waiter me;
  waiting_.push_back(&me);
  me.signal.wait(lock, [&] { return me.has_turn; });
}

void WriteQueue::leave() {
  std::lock_guard lock(mutex_);
  if (waiting_.empty()) {
    taken_ = false;
    return;
  }
  // Signalled under the lock: the waiter cannot return, and end its life, before we are done.
  Waiter* next = waiting_.front();
  waiting_.pop_front();
  next->has_turn = true;
  next->signal.notify_one();
}

std::shared_ptr<WriteQueue> write_queue_for(const std::string& path) {
  static std::mutex registry_mutex;
  static std::map<std::string, std::weak_ptr<WriteQueue>> registry;
  std::error_code error;
  // The same file reached by two spellings of its path must share one queue.
  std::string key = std::filesystem::weakly_canonical(path, error).string();
  if (error || key.empty()) key = path;
  std::lock_guard lock(registry_mutex);
  if (auto existing = registry[key].lock()) return existing;
  auto queue = std::make_shared<WriteQueue>();
  registry[key] = queue;
  return queue;
}

}  // namespace quelmora::service
