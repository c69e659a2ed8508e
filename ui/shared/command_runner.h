#pragma once
// Every menu item, button and notification handler of the windows runs through here: an
// exception the core raises is shown in an error box through the prompt and the window
// goes on, so no exception ever crosses the event loop. Commands that a long local
// operation carries (loading, searching, compressing, ...) run under the hourglass.

#include <functional>

#include "settings/prompt.h"

namespace kestrel::ui {

enum class TCursor { kNormal, kHourglass };

// Runs `command`; a failure is shown as an error box (OK). Returns false when it failed.
bool RunCommand(TPrompt& prompt, const std::function<void()>& command,
                TCursor cursor = TCursor::kNormal);

// `command` wrapped for a signal: connect(action, &QAction::triggered, Command(prompt, ...)).
std::function<void()> Command(TPrompt& prompt, std::function<void()> command,
                              TCursor cursor = TCursor::kNormal);

// The hourglass while it lives; the cursor before it comes back on leaving the scope, also
// through an exception. Nests.
class THourglass {
 public:
  THourglass();
  ~THourglass();
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

// The normal arrow while it lives, under any hourglass: a box that waits for the user
// shows it.
class TArrowCursor {
 public:
  TArrowCursor();
  ~TArrowCursor();
  TArrowCursor(const TArrowCursor&) = delete;
  TArrowCursor& operator=(const TArrowCursor&) = delete;
};

}  // namespace kestrel::ui
