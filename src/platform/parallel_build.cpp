// The bounded parallel loop: one shared counter hands out the items to the
// calling thread and to workers kept for the program's lifetime (starting
// eight threads costs a few hundred microseconds, as much as a whole step of
// a small build). One loop runs at a time; a call made while another runs
// does its items alone on its own thread.
//
// The caller never waits for a worker to wake: it works the items itself
// from the start, and when they are all handed out it waits only for the
// workers that took part, to finish theirs. A worker that wakes late finds
// nothing left and goes back to waiting. Workers spin a little after a loop
// before they sleep, since a build's loops come one shortly after another
// and waking a sleeping thread takes longer than many of its items (tens of
// microseconds per thread woken, on a virtual machine): each sleeps on a
// bell of its own, the caller rings worker 1's, and worker n rings those
// of workers 2n and 2n + 1 when the loop wants them.
#include "platform/parallel_build.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/worker_pool.h"

namespace ruvex {
namespace {

using Item = std::function<void(size_t item, unsigned worker)>;
using Clock = std::chrono::steady_clock;

// How long a worker looks for the next loop before it sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(200);

void RunAlone(size_t count, const Item& item) {
  for (size_t i = 0; i < count; ++i) item(i, 0);
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

class BuildPool {
 public:
  ~BuildPool() {
    quit_.store(true);
    generation_.fetch_add(1);
    for (unsigned n = 1; n <= workers_.size(); ++n) Ring(n);
    for (std::thread& t : workers_) t.join();
  }

  void Run(size_t count, unsigned threads, const Item& item) {
    std::unique_lock busy(running_, std::try_to_lock);
    if (!busy.owns_lock()) return RunAlone(count, item);
    while (workers_.size() + 1 < threads) {
      try {
        const unsigned number = unsigned(workers_.size()) + 1, seen = generation_.load();
        workers_.emplace_back([this, number, seen] { Loop(number, seen); });
      } catch (...) {
        break;  // no more threads to be had: those there do the rest
      }
    }
    // The loop is published before it is opened, and opened before the
    // workers are told of it.
    item_ = &item;
    count_ = count;
    helpers_ = std::min<unsigned>(threads - 1, unsigned(workers_.size()));
    next_.store(0, std::memory_order_relaxed);
    open_.store(true);
    generation_.fetch_add(1);
    Ring(1);
    Work(0);
    // Every item is handed out: once closed, no worker joins any more, and
    // those inside finish the items they took.
    open_.store(false);
    while (inside_.load() != 0) Pause();
    item_ = nullptr;
  }

 private:
  void Work(unsigned worker) {
    for (size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) (*item_)(i, worker);
  }

  // `seen`: the generation before the first loop it is wanted for.
  void Loop(unsigned number, unsigned seen) {
    for (;;) {
      WaitForChange(number, seen);
      if (quit_.load()) return;
      seen = generation_.load();
      // Joining before looking whether the loop is open: the caller either
      // sees this worker inside, or this worker sees the loop closed.
      inside_.fetch_add(1);
      if (open_.load() && generation_.load() == seen && number <= helpers_) {
        if (2 * number <= helpers_) Ring(2 * number);
        if (2 * number + 1 <= helpers_) Ring(2 * number + 1);
        Work(number);
      }
      inside_.fetch_sub(1);
    }
  }

  // Spins while the generation stays `seen`, then sleeps until it changes.
  void WaitForChange(unsigned number, unsigned seen) {
    const auto until = Clock::now() + kSpinTime;
    for (int k = 0; generation_.load(std::memory_order_acquire) == seen; ++k) {
      if (k % 64 == 63 && Clock::now() >= until) break;
      Pause();
    }
    // Asleep before looking at the generation once more: whoever changes
    // it either sees this worker asleep and rings, or is seen.
    Bell& bell = bells_[number];
    unsigned rung = bell.rings.load();
    bell.asleep.store(true);
    while (generation_.load() == seen) {
      bell.rings.wait(rung);
      rung = bell.rings.load();
    }
    bell.asleep.store(false);
  }

  // Wakes worker `number` if it sleeps.
  void Ring(unsigned number) {
    if (number >= bells_.size() || !bells_[number].asleep.load()) return;
    bells_[number].rings.fetch_add(1);
    bells_[number].rings.notify_one();
  }

  std::mutex running_;  // held by the loop that runs
  std::vector<std::thread> workers_;
  const Item* item_ = nullptr;
  size_t count_ = 0;
  unsigned helpers_ = 0;
  std::atomic<size_t> next_{0};
  std::atomic<bool> open_{false}, quit_{false};
  std::atomic<unsigned> inside_{0};
  struct alignas(64) Bell {
    std::atomic<unsigned> rings{0};
    std::atomic<bool> asleep{false};
  };
  std::array<Bell, kMaxBuildThreads> bells_;  // per worker number
  std::atomic<unsigned> generation_{0};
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
