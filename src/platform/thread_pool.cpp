// The kept threads. A call puts its job in a free slot of a fixed table
// and works its items itself from the start; a kept thread joins a job by
// one compare-and-swap on the slot's state word, which takes the next
// worker number of that job, until the job has as many helpers as it
// wants. The caller then closes its slot (no one joins any more) and waits
// only for the helpers that joined: a call never waits for another's items,
// so calls may nest and run at once. The slots belong to the pool and are
// never freed, so a thread that looks at a slot just given back only finds
// it changed; a use counter in the state word tells one use of a slot from
// the next.
//
// Starting a thread costs 30-100 microseconds here, waking a sleeping one
// tens of microseconds, as much as a whole step of a small build; so:
//  - the first call starts one thread, which starts two more, each of which
//    starts two more, before they look for jobs: the caller pays for one;
//  - a thread looks for the next job for a while after each one before it
//    sleeps, since a build's loops come one shortly after another;
//  - a call wakes one sleeping thread, and each thread that joins a job
//    still short of helpers wakes two more, so that no one pays for all;
//  - nothing on the way takes a lock.

#include "platform/thread_pool.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>

#include "platform/worker_pool.h"

namespace ruvex {
namespace {

using Item = std::function<void(size_t item, unsigned worker)>;
using Clock = std::chrono::steady_clock;

// How long a thread looks for the next job before it sleeps, and how long
// a caller looks for its helpers to finish before it sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(200);
// Jobs at once (nested ones included); a call that finds no free slot runs
// its items alone.
constexpr size_t kSlots = 16;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins until `done()` or kSpinTime has passed; whether done.
template <typename Done>
bool SpinUntil(Done done) {
  const auto until = Clock::now() + kSpinTime;
  for (unsigned k = 1;; ++k) {
    if (done()) return true;
    if (k % 64 == 0 && Clock::now() >= until) return false;
    Pause();
  }
}

// Sleeps while the 32-bit word at `word` holds `value` (or until woken).
void FutexWait(const void* word, uint32_t value) {
  ::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}
void FutexWake(const void* word, int threads) {
  ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, threads, nullptr, nullptr, 0);
}

// A slot's state word: the low half says whether the slot is in use, open
// for helpers and how many joined and still work; the high half counts the
// slot's uses. The caller sleeps on the low half when its helpers are slow.
constexpr uint64_t kClaimed = 1;     // taken by a caller that fills it in
constexpr uint64_t kOpen = 2;        // helpers may join
constexpr uint64_t kAsleep = 4;      // the caller sleeps until the last helper leaves
constexpr uint64_t kWanted = 1 << 8;    // helpers the job may take: bits 8-15
constexpr uint64_t kJoined = 1 << 16;   // helpers that joined: bits 16-23
constexpr uint64_t kWorking = 1 << 24;  // of those, the ones still on it: bits 24-31
constexpr uint64_t kUse = uint64_t(1) << 32;

unsigned Field(uint64_t state, uint64_t unit) { return unsigned(state / unit & 0xFF); }
const void* LowHalf(const std::atomic<uint64_t>& state) {
  static_assert(std::endian::native == std::endian::little, "the caller sleeps on the low half of the state");
  return &state;
}

struct alignas(64) Slot {
  const Item* item = nullptr;  // written by the caller before it opens the slot
  size_t count = 0;
  alignas(64) std::atomic<size_t> next{0};
};

class Pool {
 public:
  // False when no slot is free: the caller runs the items itself.
  bool Run(size_t count, unsigned wanted, const Item& item, const std::function<void()>* first) {
    Start();
    const size_t k = Claim();
    if (k == kSlots) return false;
    std::atomic<uint64_t>& state = states_[k];
    Slot& slot = slots_[k];
    slot.item = &item;
    slot.count = count;
    slot.next.store(0, std::memory_order_relaxed);
    const uint64_t use = (state.load(std::memory_order_relaxed) & ~(kUse - 1)) + kUse;
    state.store(use | kClaimed | kOpen | wanted * kWanted, std::memory_order_release);
    generation_.fetch_add(1, std::memory_order_seq_cst);
    if (sleeping_.load(std::memory_order_seq_cst) > 0) FutexWake(&generation_, 1);
    if (first) (*first)();
    RunItems(slot, 0);
    // Closed, no one joins any more; then wait for those who did.
    uint64_t now = state.fetch_and(~kOpen, std::memory_order_acq_rel) & ~kOpen;
    if (Field(now, kWorking) != 0 &&
        !SpinUntil([&] { return Field(now = state.load(std::memory_order_acquire), kWorking) == 0; })) {
      while (Field(now, kWorking) != 0) {
        if (!state.compare_exchange_weak(now, now | kAsleep, std::memory_order_acq_rel)) continue;
        FutexWait(LowHalf(state), uint32_t(now | kAsleep));
        now = state.load(std::memory_order_acquire);
      }
    }
    state.store(use, std::memory_order_release);  // free again
    return true;
  }

  void Start() {
    if (started_.load(std::memory_order_acquire) || started_.exchange(true)) return;
    threads_ = std::clamp(UsableCores() - 1, 1u, kMaxPoolThreads);
    StartThread(1);
  }

 private:
  static void RunItems(Slot& slot, unsigned worker) {
    for (size_t i; (i = slot.next.fetch_add(1, std::memory_order_relaxed)) < slot.count;) (*slot.item)(i, worker);
  }

  size_t Claim() {
    for (size_t k = 0; k < kSlots; ++k) {
      uint64_t state = states_[k].load(std::memory_order_relaxed);
      if ((state & (kUse - 1)) == 0 &&
          states_[k].compare_exchange_strong(state, state | kClaimed, std::memory_order_acquire))
        return k;
    }
    return kSlots;
  }

  // Threads that cannot be started leave the work to those that could and
  // to the callers, which run every item no helper takes.
  void StartThread(unsigned number) {
    if (number > threads_) return;
    try {
      std::thread([this, number] { Help(number); }).detach();
    } catch (const std::system_error&) {
    }
  }

  void Help(unsigned number) {
    StartThread(2 * number);
    StartThread(2 * number + 1);
    for (;;) {
      const uint32_t seen = generation_.load(std::memory_order_seq_cst);
      bool joined = false;
      for (size_t k = 0; k < kSlots; ++k) joined = TryJoin(k) || joined;
      if (joined) continue;  // look again at once: others may have come meanwhile
      if (SpinUntil([&] { return generation_.load(std::memory_order_acquire) != seen; })) continue;
      sleeping_.fetch_add(1, std::memory_order_seq_cst);
      while (generation_.load(std::memory_order_seq_cst) == seen) FutexWait(&generation_, seen);
      sleeping_.fetch_sub(1, std::memory_order_relaxed);
    }
  }

  // Joins the job in slot k when it is open and short of helpers, works it
  // and leaves; whether it did.
  bool TryJoin(size_t k) {
    std::atomic<uint64_t>& state = states_[k];
    uint64_t now = state.load(std::memory_order_acquire);
    for (;;) {
      if (!(now & kOpen) || Field(now, kJoined) >= Field(now, kWanted)) return false;
      if (state.compare_exchange_weak(now, now + kJoined + kWorking, std::memory_order_acq_rel)) break;
    }
    const unsigned worker = Field(now, kJoined) + 1;
    if (worker < Field(now, kWanted) && sleeping_.load(std::memory_order_relaxed) > 0) FutexWake(&generation_, 2);
    RunItems(slots_[k], worker);
    const uint64_t before = state.fetch_sub(kWorking, std::memory_order_acq_rel);
    if (Field(before, kWorking) == 1 && (before & kAsleep)) FutexWake(LowHalf(state), 1);
    return true;
  }

  std::array<std::atomic<uint64_t>, kSlots> states_{};  // per slot, side by side for the threads that look
  std::array<Slot, kSlots> slots_{};
  alignas(64) std::atomic<uint32_t> generation_{0};  // counts the jobs opened; threads sleep on it
  std::atomic<unsigned> sleeping_{0};
  std::atomic<bool> started_{false};
  unsigned threads_ = 0;  // kept threads wanted; they wait for jobs until the program ends
};

// Never destroyed: its threads may still wait on it while the program ends.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

void RunAlone(size_t count, const Item& item, const std::function<void()>* first) {
  if (first) (*first)();
  for (size_t i = 0; i < count; ++i) item(i, 0);
}

}  // namespace

void RunOnPool(size_t count, unsigned helpers, const Item& item, const std::function<void()>* first) {
  helpers = std::min(helpers, kMaxPoolThreads);
  if (helpers == 0 || (count == 0 && !first) || !ThePool().Run(count, helpers, item, first)) RunAlone(count, item, first);
}

void StartPoolThreads() { ThePool().Start(); }

}  // namespace ruvex
