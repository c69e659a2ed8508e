#pragma once
// One message waiting on a POP3 server as the remote mailbox lists it, with the mark
// that says what the next session does with it.

#include <cstdint>
#include <string>

namespace kestrel {

namespace remotemark {
inline constexpr uint8_t kFetched = 0;      // already fetched: leave alone
inline constexpr uint8_t kFetchKeep = 1;    // fetch, keep on the server
inline constexpr uint8_t kFetchDelete = 2;  // fetch, then delete on the server
inline constexpr uint8_t kDeleteOnly = 3;   // delete without fetching
}  // namespace remotemark

struct TMsgHeader {
  std::string From;     // encoded words decoded
  std::string Subject;  // encoded words decoded
  int32_t Size = 0;     // from the server's LIST answer
  double Date = 0;      // 0 when the message has no Date
  uint8_t Priority = 3;
  std::string Uidl;  // empty when the server has no UIDL
  uint8_t Mark = remotemark::kFetched;
  // Gone from the server: the session that carried out the marks deleted it (or found
  // it deleted already) and the server confirmed the end of that session.
  bool Gone = false;
};

}  // namespace kestrel
