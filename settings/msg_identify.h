#pragma once
// How windows and notifications name messages without holding their text: one message
// (mailbox display name and message number) or several messages of one mailbox.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

// A message number is the identity of its index record: unique and never reused within
// its mailbox. kNoMessage means no message.
inline constexpr int32_t kNoMessage = -1;

struct TMsgIdentify {
  std::string mailboxName;
  int32_t number = kNoMessage;
};

// The numbers belong to the sender of the notification; the set lives for one call.
struct TMsgsIdentify {
  std::string mailboxName;
  const std::vector<int32_t>* numbers = nullptr;
};

}  // namespace kestrel
