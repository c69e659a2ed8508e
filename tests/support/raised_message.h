#pragma once
// The message of the kestrel::Exception an action raises, or "(no error)": lets a table
// of failure cases compare texts in one line each.

#include <functional>
#include <string>

#include "settings/exception.h"

namespace kestrel::test {

inline std::string RaisedMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

}  // namespace kestrel::test
