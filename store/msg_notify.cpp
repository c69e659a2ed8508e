#include "store/msg_notify.h"

namespace kestrel {

void NotifyMessages(TWindowHub& hub, std::string_view mailboxName,
                    const std::vector<int32_t>& numbers, TMsgsChange change) {
  hub.UpdateMsgsDisplay(change, TMsgsIdentify{std::string(mailboxName), &numbers});
}

void NotifyRefresh(TWindowHub& hub, std::string_view mailboxName, int32_t number) {
  hub.RefreshMsg(TMsgIdentify{std::string(mailboxName), number});
}

void NotifySetting(TWindowHub& hub, TSettingChange change) { hub.SettingChanged(change); }

bool HasSelection(TWindowHub& hub) { return hub.QueryCommand(TCommandQuery::kSelected); }

std::optional<std::string> GetSelection(TWindowHub& hub, std::vector<int32_t>& numbers) {
  // Asked first, so that numbers stays untouched without a selection.
  if (!HasSelection(hub)) return std::nullopt;
  std::optional<TMsgIdentify> box = hub.GetSelectedMsgs(numbers);
  if (!box) {
    numbers.clear();
    return std::string();
  }
  return box->mailboxName;
}

}  // namespace kestrel
