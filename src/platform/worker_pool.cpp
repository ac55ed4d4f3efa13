// The worker pool: one thread per job slot, each waiting for its next job.
#include "platform/worker_pool.h"

#include <sched.h>

#include <condition_variable>
#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

namespace ruvex {
namespace {

class WorkerPool {
 public:
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::unique_ptr<Worker>& w : workers_) w->thread.join();
  }

  void Run(const std::vector<std::function<void()>>& jobs) {
    if (jobs.empty()) return;
    {
      std::lock_guard lock(mutex_);
      while (workers_.size() + 1 < jobs.size()) {
        workers_.push_back(std::make_unique<Worker>());
        Worker* w = workers_.back().get();
        w->thread = std::thread([this, w] { Loop(*w); });
      }
      for (size_t k = 1; k < jobs.size(); ++k) {
        workers_[k - 1]->job = &jobs[k];
        ++workers_[k - 1]->generation;
      }
      outstanding_ = int(jobs.size()) - 1;
    }
    wake_.notify_all();
    jobs[0]();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return outstanding_ == 0; });
  }

 private:
  struct Worker {
    std::thread thread;
    const std::function<void()>* job = nullptr;
    unsigned long generation = 0;  // counts the jobs handed to it
  };

  void Loop(Worker& w) {
    unsigned long seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || w.generation != seen; });
      if (quit_) return;
      seen = w.generation;
      const std::function<void()>* job = w.job;
      lock.unlock();
      (*job)();
      lock.lock();
      if (--outstanding_ == 0) done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::unique_ptr<Worker>> workers_;
  int outstanding_ = 0;
  bool quit_ = false;
};

}  // namespace

void RunSideBySide(const std::vector<std::function<void()>>& jobs) {
  static WorkerPool pool;
  pool.Run(jobs);
}

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace ruvex
