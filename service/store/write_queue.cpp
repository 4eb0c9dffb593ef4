#include "store/write_queue.hpp"

#include <filesystem>
#include <map>

namespace quelmora::service {

void WriteQueue::enter() {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  turn_.wait(lock, [&] { return serving_ == ticket; });
}

void WriteQueue::leave() {
  {
    std::lock_guard lock(mutex_);
    ++serving_;
  }
  turn_.notify_all();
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
