#pragma once
// An outbox for SMTP tests: queued messages appended with the text given, as the encoder
// would have stored them.

#include <string>
#include <vector>

#include "store/idx_file.h"
#include "store/mail_head.h"
#include "store/stream.h"
#include "tests/support/temp_dir.h"

namespace kestrel::test {

class SmtpTestOutbox {
 public:
  SmtpTestOutbox() : base_(dir_.File("out")), box_(base_) {}

  const std::string& base() const { return base_; }
  TMailBox& box() { return box_; }

  // Appends a queued message; returns its identity.
  int32_t Add(std::string text, uint8_t state = sendstate::kQueued) {
    TMailHead head;
    head.number = kNoMessage;
    head.state = state;
    head.priority = priority::kNormal;
    TMemoryStream stream(std::move(text));
    box_.AppendMessage(head, stream);
    return head.number;
  }

  uint8_t StateOf(int32_t id) {
    TMailHead head;
    return box_.ReadHead(id, head) ? head.state : 0xFF;
  }

 private:
  TempDir dir_;
  std::string base_;
  TMailBox box_;
};

}  // namespace kestrel::test
