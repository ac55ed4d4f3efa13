// Parts of a read run side by side: the caller and up to threads - 1
// helpers take the next part number from one counter until none is left.
// The helpers are threads kept for the program's lifetime, started at the
// first read that wants them: starting a thread costs tens of microseconds,
// as much as reading a small table.
#include "platform/parallel_read.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/worker_pool.h"

namespace ruvex {
namespace {

// One call of RunParts: its parts, and the helpers that joined it.
struct Job {
  const std::function<void(size_t)>* part;
  size_t count;
  std::atomic<size_t> next{0};
  unsigned wanted;      // helpers it may take
  unsigned joined = 0;  // helpers that took it (under the pool's lock)
  unsigned working = 0; // of those, the ones still running its parts (under the lock)
};

void RunJob(Job& job) {
  for (size_t k; (k = job.next.fetch_add(1, std::memory_order_relaxed)) < job.count;) (*job.part)(k);
}

// Helpers waiting for jobs. A job is taken by up to its number of helpers;
// its caller runs its parts too, so a job ends even when every helper is
// busy elsewhere (with a job of another caller, or one that called
// RunParts again from inside a part), and calls may nest or run at once.
class ReadPool {
 public:
  // Runs the job with up to job.wanted helpers besides the caller, which
  // runs `first` (when given) before it joins in.
  void Run(Job& job, const std::function<void()>* first = nullptr) {
    unsigned wake = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      StartHelpers();
      if (started_helpers_ > 0) {
        jobs_.push_back(&job);
        wake = std::min(job.wanted, sleeping_);
      }
    }
    if (wake == 1) wake_.notify_one();
    if (wake > 1) wake_.notify_all();
    if (first) (*first)();
    RunJob(job);
    {
      // Taken by no more helpers; then wait for those still on it.
      std::lock_guard<std::mutex> lock(mutex_);
      auto queued = std::find(jobs_.begin(), jobs_.end(), &job);
      if (queued != jobs_.end()) jobs_.erase(queued);
    }
    // A helper changes `working` under the lock, last of all it does with
    // the job: once it is 0 there, the job may end.
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return job.working == 0; });
  }

 private:
  // Under the lock. Helpers that cannot be started leave the work to the
  // ones that could and to the callers.
  void StartHelpers() {
    if (started_) return;
    started_ = true;
    for (unsigned h = 0; h + 1 < kMaxReadThreads; ++h) {
      try {
        std::thread([this] { Help(); }).detach();
        ++started_helpers_;
      } catch (const std::system_error&) {
        break;
      }
    }
  }

  void Help() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      if (jobs_.empty()) {
        ++sleeping_;
        wake_.wait(lock, [&] { return !jobs_.empty(); });
        --sleeping_;
      }
      Job* job = jobs_.front();
      if (++job->joined >= job->wanted) jobs_.pop_front();
      ++job->working;
      lock.unlock();
      RunJob(*job);
      lock.lock();
      if (--job->working == 0) finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Job*> jobs_;
  unsigned sleeping_ = 0;         // helpers waiting on wake_
  unsigned started_helpers_ = 0;  // they wait for jobs until the program ends
  bool started_ = false;
};

// Never destroyed: its helpers may still wait on it while the program ends.
ReadPool& Pool() {
  static ReadPool* pool = new ReadPool;
  return *pool;
}

}  // namespace

unsigned ReadThreads() { return std::clamp(UsableCores(), 1u, kMaxReadThreads); }

void RunParts(size_t count, unsigned threads, const std::function<void(size_t)>& part) {
  const size_t helpers = std::min<size_t>(count, std::max(threads, 1u)) - (count > 0 ? 1 : 0);
  Job job;
  job.part = &part;
  job.count = count;
  job.wanted = unsigned(std::min<size_t>(helpers, kMaxReadThreads - 1));
  if (job.wanted == 0) {
    RunJob(job);
    return;
  }
  Pool().Run(job);
}

void RunBeside(const std::function<void()>& mine, const std::function<void()>& beside) {
  const std::function<void(size_t)> part = [&](size_t) { beside(); };
  Job job;
  job.part = &part;
  job.count = 1;
  job.wanted = 1;
  Pool().Run(job, &mine);
}

void MapPagesForWriting(void* data, size_t bytes, unsigned threads) {
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it, and nothing happens
#endif
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const uintptr_t page = pageSize > 0 ? uintptr_t(pageSize) : 4096;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
  if (end <= begin) return;
  const size_t pages = (end - begin) / page;
  const size_t parts = std::clamp<size_t>(threads, 1, pages);
  RunParts(parts, threads, [&](size_t k) {
    const uintptr_t from = begin + pages * k / parts * page, to = begin + pages * (k + 1) / parts * page;
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
  });
}

}  // namespace ruvex
