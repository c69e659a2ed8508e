#pragma once
// Test doubles of the three seams. ScriptedPrompt fails the test on any question nobody
// expected; a test that expects one says so with Expect(), naming the answer.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "settings/prompt.h"
#include "settings/pump.h"
#include "settings/window_hub.h"

namespace kestrel::test {

class ScriptedPrompt : public TPrompt {
 public:
  struct Asked {
    std::string text;
    TMsgKind kind;
    unsigned buttons;
  };
  ~ScriptedPrompt() override;  // fails the test when an expected question was not asked

  // The next question is answered with `answer`.
  void Expect(int answer = msgresult::kOK);
  int Ask(std::string_view text, TMsgKind kind, unsigned buttons) override;

  const std::vector<Asked>& asked() const { return asked_; }

 private:
  std::deque<int> answers_;
  std::vector<Asked> asked_;
};

// Records every notification; answers queries from its public fields.
class RecordingHub : public TWindowHub {
 public:
  enum class Note {
    kQueryCommand,
    kGetSelectedMsgs,
    kUpdateMsgsDisplay,
    kSettingChanged,
    kRefreshMsg,
    kBoxListChanged,
    kBoxStateChanged,
    kGetCurrentBox,
    kTransferMenuChanged,
    kNeighbourMsg,
    kShowsBox,
    kUpdateCommands,
    kCheckRequest,
    kSendOne,
    kFindNext,
    kOpenCurrentMsg,
    kSetSortOrder,
    kSetMsgLabel,
  };
  struct Call {
    Note note{};
    TMsgsChange change{};      // UpdateMsgsDisplay
    TSettingChange setting{};  // SettingChanged
    int value = 0;        // QueryCommand: the query; NeighbourMsg: 1 forward; SetSortOrder: the key
                          // (numbers: {1} ascending); SendOne: the number
    std::string mailbox;  // from the identity, when there is one
    std::vector<int32_t> numbers;
  };

  bool QueryCommand(TCommandQuery query) override;
  std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>& numbers) override;
  void UpdateMsgsDisplay(TMsgsChange change, const TMsgsIdentify& messages) override;
  void SettingChanged(TSettingChange change) override;
  void RefreshMsg(const TMsgIdentify& message) override;
  void BoxListChanged() override;
  void BoxStateChanged() override;
  std::optional<std::string> GetCurrentBox() override;
  void TransferMenuChanged() override;
  bool NeighbourMsg(bool forward, TMsgIdentify& message) override;
  bool ShowsBox(std::string_view boxFileName) override;
  void UpdateCommands() override;
  void CheckRequest() override;
  void SendOne(int32_t outboxNumber) override;
  void FindNext() override;
  void OpenCurrentMsg() override;
  void SetSortOrder(int sortKey, bool ascending) override;
  void SetMsgLabel() override;

  // How many calls of `note` were recorded.
  size_t Count(Note note) const;

  std::vector<Call> calls;
  // Answers.
  bool hasSelection = false;
  std::optional<TMsgIdentify> selectedBox;  // returned by GetSelectedMsgs
  std::vector<int32_t> selectedNumbers;
  std::optional<std::string> currentBox;               // returned by GetCurrentBox
  std::function<bool(bool, TMsgIdentify&)> neighbour;  // unset: the window does not answer
  std::vector<std::string> shownBoxFiles;              // files that some child shows

 private:
  Call& Record(Note note);
};

// Counts calls; runs `onPump` (if set) at each, e.g. to cancel a session at call N.
class CountingPump : public TPump {
 public:
  void Pump() override;
  int calls = 0;
  std::function<void(int)> onPump;
};

}  // namespace kestrel::test
