/*
 * Answers and records what code under test asks of its prompt, window hub and pump. Prompt answers
 * leave a queue in the order they were added, one per question. Hub methods append an entry to one
 * shared list before they answer, so a test can check the order of calls as well as their
 * arguments.
 */
#include "tests/support/scripted_seams.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrel::test {

ScriptedPrompt::~ScriptedPrompt() {
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected question(s) were not asked";
}

void ScriptedPrompt::Expect(int answer) { answers_.push_back(answer); }

// The question is logged before the queue is checked, so asked() also holds unexpected ones. With
// no answer left the test fails but goes on, as if the user had cancelled.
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

// The reference points into the vector, so fill it in before the next Record, which may move the
// entries.
RecordingHub::Call& RecordingHub::Record(Note note) {
  calls.emplace_back();
  calls.back().note = note;
  return calls.back();
}

// Queries other than kSelected get false, even when hasSelection is set.
bool RecordingHub::QueryCommand(TCommandQuery query) {
  Record(Note::kQueryCommand).value = static_cast<int>(query);
  return query == TCommandQuery::kSelected && hasSelection;
}

std::optional<TMsgIdentify> RecordingHub::GetSelectedMsgs(std::vector<int32_t>& numbers) {
  Record(Note::kGetSelectedMsgs);
  numbers = selectedNumbers;
  return selectedBox;
}

void RecordingHub::UpdateMsgsDisplay(TMsgsChange change, const TMsgsIdentify& messages) {
  Call& call = Record(Note::kUpdateMsgsDisplay);
  call.change = change;
  call.mailbox = messages.mailboxName;
  // Without a number list the entry stays empty, just as for an empty list.
  if (messages.numbers) call.numbers = *messages.numbers;
}

void RecordingHub::SettingChanged(TSettingChange change) {
  Record(Note::kSettingChanged).setting = change;
}

void RecordingHub::RefreshMsg(const TMsgIdentify& message) {
  Call& call = Record(Note::kRefreshMsg);
  call.mailbox = message.mailboxName;
  call.numbers = {message.number};
}

void RecordingHub::BoxListChanged() { Record(Note::kBoxListChanged); }

void RecordingHub::BoxStateChanged() { Record(Note::kBoxStateChanged); }

std::optional<std::string> RecordingHub::GetCurrentBox() {
  Record(Note::kGetCurrentBox);
  return currentBox;
}

void RecordingHub::TransferMenuChanged() { Record(Note::kTransferMenuChanged); }

bool RecordingHub::NeighbourMsg(bool forward, TMsgIdentify& message) {
  Call& call = Record(Note::kNeighbourMsg);
  call.value = forward ? 1 : 0;
  // Copied before the callback runs, since that may overwrite message; the entry keeps the
  // starting point.
  call.mailbox = message.mailboxName;
  call.numbers = {message.number};
  return neighbour ? neighbour(forward, message) : false;
}

bool RecordingHub::ShowsBox(std::string_view boxFileName) {
  Record(Note::kShowsBox).mailbox = boxFileName;
  return std::find(shownBoxFiles.begin(), shownBoxFiles.end(), boxFileName) != shownBoxFiles.end();
}

void RecordingHub::UpdateCommands() { Record(Note::kUpdateCommands); }

void RecordingHub::CheckRequest() { Record(Note::kCheckRequest); }

void RecordingHub::SendOne(int32_t outboxNumber) { Record(Note::kSendOne).value = outboxNumber; }

void RecordingHub::FindNext() { Record(Note::kFindNext); }

void RecordingHub::OpenCurrentMsg() { Record(Note::kOpenCurrentMsg); }

// Key 2 descending is recorded as value 2, numbers {0}.
void RecordingHub::SetSortOrder(int sortKey, bool ascending) {
  Call& call = Record(Note::kSetSortOrder);
  call.value = sortKey;
  call.numbers = {ascending ? 1 : 0};
}

void RecordingHub::SetMsgLabel() { Record(Note::kSetMsgLabel); }

size_t RecordingHub::Count(Note note) const {
  return static_cast<size_t>(
      std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.note == note; }));
}

// Counts first, so the callback sees 1 on the first call.
void CountingPump::Pump() {
  ++calls;
  if (onPump) onPump(calls);
}

}  // namespace kestrel::test
