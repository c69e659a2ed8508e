#include "tests/support/scripted_seams.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrel::test {

ScriptedPrompt::~ScriptedPrompt() {
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected question(s) were not asked";
}

void ScriptedPrompt::Expect(int answer) { answers_.push_back(answer); }

int ScriptedPrompt::Ask(std::string_view text, TMsgKind kind, unsigned buttons) {
  asked_.push_back({std::string(text), kind, buttons});
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected question: " << text;
    return msgresult::kCancel;
  }
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

bool RecordingHub::QueryCommand(int code) {
  calls.push_back({notify::kQueryCommand, code, {}, {}});
  return code == notify::kQuerySelected && hasSelection;
}

std::optional<TMsgIdentify> RecordingHub::GetSelectedMsgs(std::vector<int32_t>& numbers) {
  calls.push_back({notify::kGetSelectedMsgs, 0, {}, {}});
  numbers = selectedNumbers;
  return selectedBox;
}

void RecordingHub::UpdateMsgsDisplay(int code, const TMsgsIdentify& messages) {
  calls.push_back({notify::kUpdateMsgsDisplay, code, messages.mailboxName,
                   messages.numbers ? *messages.numbers : std::vector<int32_t>()});
}

void RecordingHub::SettingChanged(int code) {
  calls.push_back({notify::kSettingChanged, code, {}, {}});
}

void RecordingHub::RefreshMsg(const TMsgIdentify& message) {
  calls.push_back({notify::kRefreshMsg, 0, message.mailboxName, {message.number}});
}

void RecordingHub::BoxListChanged() { calls.push_back({notify::kBoxListChanged, 0, {}, {}}); }

void RecordingHub::BoxStateChanged() { calls.push_back({notify::kBoxStateChanged, 0, {}, {}}); }

void RecordingHub::TransferMenuChanged() {
  calls.push_back({notify::kTransferMenuChanged, 0, {}, {}});
}

bool RecordingHub::NeighbourMsg(bool forward, TMsgIdentify& message) {
  calls.push_back({notify::kNeighbourMsg, forward ? 1 : 0, message.mailboxName, {message.number}});
  return neighbour ? neighbour(forward, message) : false;
}

bool RecordingHub::ShowsBox(std::string_view boxFileName) {
  calls.push_back({notify::kShowsBox, 0, std::string(boxFileName), {}});
  return std::find(shownBoxFiles.begin(), shownBoxFiles.end(), boxFileName) != shownBoxFiles.end();
}

void RecordingHub::Post(uint16_t number, uint16_t wParam, int32_t lParam) {
  calls.push_back({number, wParam, {}, {lParam}});
}

size_t RecordingHub::Count(uint16_t number) const {
  return static_cast<size_t>(
      std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.number == number; }));
}

void CountingPump::Pump() {
  ++calls;
  if (onPump) onPump(calls);
}

}  // namespace kestrel::test
