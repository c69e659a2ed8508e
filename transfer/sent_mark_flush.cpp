/*
 * Runs box_.Sync on a worker thread that sleeps until Request or the destructor wakes it; requests
 * arriving during one Sync merge into a single further one.
 */
#include "transfer/sent_mark_flush.h"

#include "settings/exception.h"
#include "store/idx_file.h"

namespace kestrel {

TSentMarkFlush::TSentMarkFlush(TMailBox& box) : box_(box), thread_([this] { Loop(); }) {}

TSentMarkFlush::~TSentMarkFlush() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TSentMarkFlush::Request() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requested_ = true;
  }
  wake_.notify_one();
}

void TSentMarkFlush::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return requested_ || stop_; });
    // requested_ is tested before stop_, so a request still pending at destruction gets its Sync
    // before the thread ends.
    if (!requested_) return;
    requested_ = false;
    // Unlocked during Sync so that Request never waits for the disk.
    lock.unlock();
    try {
      box_.Sync();
    } catch (const Exception&) {
      // The run's own flush at its end reports a disk that refuses.
    }
    lock.lock();
  }
}

}  // namespace kestrel
