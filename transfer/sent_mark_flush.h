#pragma once
// Makes the sent marks of a send run durable behind the session, on a thread of its own:
// each mark is written the moment the server accepts its message (a killed run keeps it),
// and the disk flush that guards it against a power loss runs while the session goes on
// with the next message, instead of holding it up.

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kestrel {

class TMailBox;

class TSentMarkFlush {
 public:
  // `box` must outlive this object; only its Sync is called from the thread.
  explicit TSentMarkFlush(TMailBox& box);
  // Waits for the flush under way, if any.
  ~TSentMarkFlush();
  TSentMarkFlush(const TSentMarkFlush&) = delete;
  TSentMarkFlush& operator=(const TSentMarkFlush&) = delete;

  // Asks for a flush of every mark written so far; returns at once.
  void Request();

 private:
  void Loop();

  TMailBox& box_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace kestrel
