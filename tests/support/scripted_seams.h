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
  struct Call {
    uint16_t number;
    int code;             // wParam, or the notification's code
    std::string mailbox;  // from the identity, when there is one
    std::vector<int32_t> numbers;
  };

  bool QueryCommand(int code) override;
  std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>& numbers) override;
  void UpdateMsgsDisplay(int code, const TMsgsIdentify& messages) override;
  void SettingChanged(int code) override;
  void RefreshMsg(const TMsgIdentify& message) override;
  void BoxListChanged() override;
  void BoxStateChanged() override;
  TBoxObject* GetCurrentBox() override { return currentBox; }
  void TransferMenuChanged() override;
  bool NeighbourMsg(bool forward, TMsgIdentify& message) override;
  bool ShowsBox(std::string_view boxFileName) override;
  void Post(uint16_t number, uint16_t wParam, int32_t lParam) override;

  // How many calls of `number` were recorded.
  size_t Count(uint16_t number) const;

  std::vector<Call> calls;
  // Answers.
  bool hasSelection = false;
  std::optional<TMsgIdentify> selectedBox;  // returned by GetSelectedMsgs
  std::vector<int32_t> selectedNumbers;
  TBoxObject* currentBox = nullptr;
  std::function<bool(bool, TMsgIdentify&)> neighbour;  // unset: the window does not answer
  std::vector<std::string> shownBoxFiles;              // files that some child shows
};

// Counts calls; runs `onPump` (if set) at each, e.g. to cancel a session at call N.
class CountingPump : public TPump {
 public:
  void Pump() override;
  int calls = 0;
  std::function<void(int)> onPump;
};

}  // namespace kestrel::test
