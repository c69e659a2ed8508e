#pragma once
// A "mailto:" link as a message to write: the addresses of its path and of its "to", "cc"
// and "bcc" fields, its subject and its body, percent-decoded from UTF-8 into the system
// set. Every other field is ignored, so that a link can never attach a file or add a
// header of its own choosing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct TMailtoMessage {
  std::vector<std::string> to, cc, bcc;  // one entry each
  std::string subject;
  std::vector<std::string> body;  // lines without their ends
};

// nullopt when `url` does not begin with "mailto:" (either letter case).
std::optional<TMailtoMessage> ParseMailto(std::string_view url);

}  // namespace kestrel
