#pragma once
// The name list remembered during one run: (display name, address) pairs so that
// recipient fields can show names while the addresses stay known. Names match exactly
// (case-sensitive).

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct TNamePair {
  std::string Name;
  std::string Value;
};

class TRuntimeAddress {
 public:
  void Add(std::string_view name, std::string_view value);
  // The value of the first pair named exactly `name`, else empty.
  std::string FindValue(std::string_view name) const;
  // Removes the first pair named exactly `name`, if any.
  void RemoveName(std::string_view name);
  void ClearPairs();

  const std::vector<TNamePair>& Pairs() const { return pairs_; }
  size_t Count() const { return pairs_.size(); }

 private:
  std::vector<TNamePair> pairs_;
};

}  // namespace kestrel
