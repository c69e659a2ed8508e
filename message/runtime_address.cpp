/*
 * Keeps name and value pairs in the order they were added and searches them from the front, so the
 * oldest of several pairs with one name answers until RemoveName drops it.
 */
#include "message/runtime_address.h"

#include <algorithm>

namespace kestrel {

void TRuntimeAddress::Add(std::string_view name, std::string_view value) {
  pairs_.push_back({std::string(name), std::string(value)});
}

std::string TRuntimeAddress::FindValue(std::string_view name) const {
  auto it = std::find_if(pairs_.begin(), pairs_.end(),
                         [name](const TNamePair& p) { return p.Name == name; });
  // Empty also when the pair found holds an empty value.
  return it == pairs_.end() ? std::string() : it->Value;
}

void TRuntimeAddress::RemoveName(std::string_view name) {
  auto it = std::find_if(pairs_.begin(), pairs_.end(),
                         [name](const TNamePair& p) { return p.Name == name; });
  if (it != pairs_.end()) pairs_.erase(it);
}

void TRuntimeAddress::ClearPairs() { pairs_.clear(); }

}  // namespace kestrel
