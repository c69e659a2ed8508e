#include "store/send_refusals.h"

#include <charconv>
#include <unordered_set>

#include "settings/file_io.h"

namespace kestrel {
namespace {

// A file of refusals larger than this is no file of ours.
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

// The reply on one line: CR LF, CR or LF as " / ".
std::string OneLine(std::string_view reply) {
  std::string out;
  for (size_t i = 0; i < reply.size(); ++i) {
    const char c = reply[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    if (c == '\r' && i + 1 < reply.size() && reply[i + 1] == '\n') ++i;
    out += " / ";
  }
  return out;
}

}  // namespace

TSendRefusals::TSendRefusals(const std::string& basePath) : path_(basePath + ".RFS") {
  const std::optional<std::string> bytes = ReadFileBytes(path_, kMaxFileBytes);
  if (!bytes) return;
  std::string_view rest(*bytes);
  while (!rest.empty()) {
    const size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    const size_t space = line.find(' ');
    int32_t number = 0;
    const auto parsed = std::from_chars(line.data(), line.data() + line.size(), number);
    // A line that is not ours is dropped with the next write rather than trusted.
    if (space == std::string_view::npos || parsed.ptr != line.data() + space) continue;
    replies_[number] = std::string(line.substr(space + 1));
  }
}

std::string TSendRefusals::Find(int32_t number) const {
  const auto found = replies_.find(number);
  return found == replies_.end() ? std::string() : found->second;
}

void TSendRefusals::Set(int32_t number, std::string_view reply) {
  const auto found = replies_.find(number);
  if (reply.empty()) {
    if (found == replies_.end()) return;
    replies_.erase(found);
  } else {
    const std::string line = OneLine(reply);
    if (found != replies_.end() && found->second == line) return;
    replies_[number] = line;
  }
  Write();
}

void TSendRefusals::Retain(const std::vector<int32_t>& present) {
  const std::unordered_set<int32_t> kept(present.begin(), present.end());
  if (std::erase_if(replies_, [&](const auto& entry) { return kept.count(entry.first) == 0; }) > 0) {
    Write();
  }
}

void TSendRefusals::Write() const {
  if (replies_.empty()) {
    DeleteFileIfPresent(path_);
    return;
  }
  std::string bytes;
  for (const auto& [number, reply] : replies_) {
    bytes += std::to_string(number) + " " + reply + "\r\n";
  }
  WriteFileAtomically(path_, bytes);
}

}  // namespace kestrel
