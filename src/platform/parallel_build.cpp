// The bounded parallel loop: one shared counter hands out the items to the
// calling thread and to workers kept for the program's lifetime (starting
// eight threads costs a few hundred microseconds, as much as a whole step of
// a small build). One loop runs at a time; a call made while another runs
// does its items alone on its own thread.
#include "platform/parallel_build.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/worker_pool.h"

namespace ruvex {
namespace {

using Item = std::function<void(size_t item, unsigned worker)>;

void RunAlone(size_t count, const Item& item) {
  for (size_t i = 0; i < count; ++i) item(i, 0);
}

class BuildPool {
 public:
  ~BuildPool() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void Run(size_t count, unsigned threads, const Item& item) {
    std::unique_lock busy(running_, std::try_to_lock);
    if (!busy.owns_lock()) return RunAlone(count, item);
    {
      std::lock_guard lock(mutex_);
      while (workers_.size() + 1 < threads) {
        try {
          const unsigned number = unsigned(workers_.size()) + 1;
          workers_.emplace_back([this, number] { Loop(number); });
        } catch (...) {
          break;  // no more threads to be had: those there do the rest
        }
      }
      item_ = &item;
      count_ = count;
      next_ = 0;
      helpers_ = std::min<unsigned>(threads - 1, unsigned(workers_.size()));
      outstanding_ = helpers_;
      ++generation_;
    }
    wake_.notify_all();
    Work(0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return outstanding_ == 0; });
    item_ = nullptr;
  }

 private:
  void Work(unsigned worker) {
    for (size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) (*item_)(i, worker);
  }

  void Loop(unsigned number) {
    unsigned long seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
      if (number > helpers_) continue;  // not wanted for this loop
      lock.unlock();
      Work(number);
      lock.lock();
      if (--outstanding_ == 0) done_.notify_one();
    }
  }

  std::mutex running_;  // held by the loop that runs
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  const Item* item_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  unsigned helpers_ = 0, outstanding_ = 0;
  unsigned long generation_ = 0;
  bool quit_ = false;
};

}  // namespace

unsigned BuildThreads(size_t work, size_t workPerThread) {
  const size_t wanted = workPerThread ? work / workPerThread : work;
  const size_t cap = std::min<size_t>(UsableCores(), kMaxBuildThreads);
  return unsigned(std::clamp<size_t>(wanted, 1, std::max<size_t>(cap, 1)));
}

void ParallelBuild(size_t count, unsigned threads, const Item& item) {
  threads = unsigned(std::min<size_t>(std::clamp(threads, 1u, kMaxBuildThreads), count));
  if (threads <= 1) return RunAlone(count, item);
  static BuildPool pool;
  pool.Run(count, threads, item);
}

}  // namespace ruvex
