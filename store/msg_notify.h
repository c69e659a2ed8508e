#pragma once
// How the mailbox operations tell the windows about messages, and ask them which messages
// the user has selected: thin helpers over the window hub.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/window_hub.h"

namespace kestrel {

// UpdateMsgsDisplay for the messages of one mailbox, to every child window.
void NotifyMessages(TWindowHub& hub, std::string_view mailboxName,
                    const std::vector<int32_t>& numbers, TMsgsChange change);
// RefreshMsg to the mailbox window: show the message again if it is the previewed one.
void NotifyRefresh(TWindowHub& hub, std::string_view mailboxName, int32_t number);
// SettingChanged to the main window and every child.
void NotifySetting(TWindowHub& hub, TSettingChange change);
// Whether the active child has selected messages.
bool HasSelection(TWindowHub& hub);
// The active child's selection: nullopt (numbers untouched) without one; otherwise the
// mailbox name, with `numbers` filled, or emptied when the child named no mailbox (the
// name is then empty).
std::optional<std::string> GetSelection(TWindowHub& hub, std::vector<int32_t>& numbers);

}  // namespace kestrel
