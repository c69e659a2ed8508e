#pragma once
// What the fuzzers that read files share: a scratch directory of their own, the input cut
// into the files it stands for, and a prompt that answers every question as a user who
// cancels would.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/prompt.h"

namespace kestrel::fuzz {

inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/kestrel-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  return dir;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The input cut at each `separator` line ("\n" + separator + "\n"), into `count` parts at
// most (the last one keeps any further separators): one input stands for several files or
// replies, and a seed reads as its files one after another.
inline std::vector<std::string> SplitInput(std::string_view input, std::string_view separator,
                                           size_t count) {
  const std::string mark = "\n" + std::string(separator) + "\n";
  std::vector<std::string> parts;
  while (parts.size() + 1 < count) {
    const size_t at = input.find(mark);
    if (at == std::string_view::npos) break;
    parts.emplace_back(input.substr(0, at));
    input.remove_prefix(at + mark.size());
  }
  parts.emplace_back(input);
  parts.resize(count);
  return parts;
}

class TCancellingPrompt final : public TPrompt {
 public:
  int Ask(std::string_view, TMsgKind, unsigned buttons) override {
    if (buttons & msgbtn::kCancel) return msgresult::kCancel;
    if (buttons & msgbtn::kNo) return msgresult::kNo;
    return msgresult::kOK;
  }
};

}  // namespace kestrel::fuzz
