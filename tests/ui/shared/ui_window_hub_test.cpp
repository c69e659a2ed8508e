/*
 * Checks how TUiWindowHub hands notifications to the frame and its child windows. Some calls reach
 * their targets before they return; others are posted, and run and look for their target only when
 * the event loop turns. The fake frame and the children it opens all write into one log, so
 * comparing it shows both who was told and in which order across windows.
 */
#include "ui/shared/ui_window_hub.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>

#include "ui/shared/child_window.h"
#include "ui/shared/frame_window.h"

namespace kestrel::ui {
namespace {

// A child that writes down what reached it, tagged with its name.
class RecordingChild : public TChildWindow {
 public:
  RecordingChild(std::string name, TChildKind kind, std::vector<std::string>& log)
      : name_(std::move(name)), kind_(kind), log_(log) {}
  TChildKind ChildKind() const override { return kind_; }
  bool QueryCommand(TCommandQuery query) override {
    log_.push_back(name_ + " query " + std::to_string(static_cast<int>(query)));
    // Answers yes, so a false from the hub means that no child was asked.
    return true;
  }
  void UpdateMsgsDisplay(TMsgsChange change, const TMsgsIdentify&) override {
    log_.push_back(name_ + " update " + std::to_string(static_cast<int>(change)));
  }
  void SettingChanged(TSettingChange change) override {
    log_.push_back(name_ + " setting " + std::to_string(static_cast<int>(change)));
  }
  void OpenCurrentMsg() override { log_.push_back(name_ + " open"); }
  // Unlike the other overrides this one logs nothing; a test sets showsFile and judges by the
  // hub's answer.
  bool ShowsBox(std::string_view file) override { return showsFile == file; }
  void BoxListChanged() override { log_.push_back(name_ + " box list"); }
  void SetSortOrder(int key, bool ascending) override {
    log_.push_back(name_ + " sort " + std::to_string(key) + (ascending ? " up" : " down"));
  }
  void FindNext() override { log_.push_back(name_ + " find next"); }

  std::string showsFile;

 private:
  std::string name_;
  TChildKind kind_;
  std::vector<std::string>& log_;
};

class FakeFrame : public TFrameWindow {
 public:
  explicit FakeFrame(std::vector<std::string>& log) : log_(log) {}
  // Returns what the test has set, since opening a child does not make it active.
  TChildWindow* ActiveChild() override { return active; }
  // Lists the children in the order in which they were opened; the pointers stay owned by the
  // frame.
  std::vector<TChildWindow*> Children() override {
    std::vector<TChildWindow*> all;
    for (auto& child : children) all.push_back(child.get());
    return all;
  }
  void SettingChanged(TSettingChange change) override {
    log_.push_back("frame setting " + std::to_string(static_cast<int>(change)));
  }
  void UpdateCommands() override { log_.push_back("frame update commands"); }
  void CheckRequest() override { log_.push_back("frame check"); }
  void SendOne(int32_t number) override { log_.push_back("frame send " + std::to_string(number)); }

  // The reference stays good when further children are opened, because the vector holds pointers
  // and the child itself does not move. It ends when children is cleared.
  RecordingChild& Open(const std::string& name, TChildKind kind) {
    children.push_back(std::make_unique<RecordingChild>(name, kind, log_));
    return *children.back();
  }

  std::vector<std::unique_ptr<RecordingChild>> children;
  TChildWindow* active = nullptr;

 private:
  std::vector<std::string>& log_;
};

class UiWindowHubTest : public testing::Test {
 protected:
  UiWindowHubTest() { hub.SetFrame(&frame); }
  // The order matters: the frame and its children keep references to the log, and the hub is given
  // a pointer to the frame, so each member is declared after the one it depends on and destroyed
  // before it.
  std::vector<std::string> log;
  FakeFrame frame{log};
  TUiWindowHub hub;
};

using Log = std::vector<std::string>;

TEST_F(UiWindowHubTest, SentNotificationsReachTheirTargetsAtOnce) {
  RecordingChild& box = frame.Open("box", TChildKind::kMailbox);
  RecordingChild& viewer = frame.Open("viewer", TChildKind::kViewer);
  frame.active = &viewer;

  EXPECT_TRUE(hub.QueryCommand(TCommandQuery::kCopy));
  const std::vector<int32_t> numbers{3};
  hub.UpdateMsgsDisplay(TMsgsChange::kAdded, {"inbox", &numbers});
  hub.SettingChanged(TSettingChange::kWordwrapOn);
  hub.BoxListChanged();
  // The query goes to the active viewer alone. A message update reaches the viewer before the
  // mailbox window, although the mailbox window was opened first, while a setting goes to the
  // frame and then to the children in opening order. The box list change reaches just the mailbox
  // window.
  EXPECT_EQ(log, (Log{"viewer query 1", "viewer update 2", "box update 2", "frame setting 2",
                      "box setting 2", "viewer setting 2", "box box list"}));

  // ShowsBox asks every child but the mailbox window.
  box.showsFile = "in";
  EXPECT_FALSE(hub.ShowsBox("in"));
  viewer.showsFile = "in";
  EXPECT_TRUE(hub.ShowsBox("in"));
}

TEST_F(UiWindowHubTest, WithoutTheTargetNothingHappensAndTheAnswerIsNo) {
  std::vector<int32_t> numbers;
  EXPECT_FALSE(hub.QueryCommand(TCommandQuery::kSelected));  // no active child
  EXPECT_FALSE(hub.GetSelectedMsgs(numbers).has_value());
  TMsgIdentify message{"inbox", 5};
  EXPECT_FALSE(hub.NeighbourMsg(true, message));  // no mailbox window
  // A refused request leaves the caller's message as it was.
  EXPECT_EQ(message.number, 5);
  EXPECT_EQ(hub.GetCurrentBox(), std::nullopt);

  frame.active = &frame.Open("viewer", TChildKind::kViewer);
  EXPECT_FALSE(hub.GetSelectedMsgs(numbers).has_value());  // a child's default: not answered

  // With the frame taken away, both a direct and a posted notification are dropped. The loop is
  // turned before the check, since a posted one would reach the log only then.
  hub.SetFrame(nullptr);
  hub.SettingChanged(TSettingChange::kWordwrapOn);
  hub.UpdateCommands();
  QCoreApplication::processEvents();
  EXPECT_EQ(log, Log{});
}

// Posted calls for the frame and for the mailbox window share one order, that of the calls,
// whichever window each is for. The log must still be empty until the loop turns.
TEST_F(UiWindowHubTest, PostedNotificationsRunOnTheLoopInOrder) {
  frame.Open("box", TChildKind::kMailbox);
  hub.SetSortOrder(5, false);
  hub.UpdateCommands();
  hub.SendOne(42);
  hub.FindNext();
  hub.CheckRequest();
  hub.OpenCurrentMsg();
  EXPECT_EQ(log, Log{}) << "a posted notification ran before its sender returned";

  QCoreApplication::processEvents();
  EXPECT_EQ(log, (Log{"box sort 5 down", "frame update commands", "frame send 42", "box find next",
                      "frame check", "box open"}));
}

// The target is looked up when the notification runs, not when it is posted. A pointer taken at
// posting time would refer to a destroyed child in the first half, and would miss the new window
// in the second.
TEST_F(UiWindowHubTest, APostedNotificationFindsItsTargetWhenItRuns) {
  frame.Open("box", TChildKind::kMailbox);
  hub.FindNext();
  frame.children.clear();  // the mailbox window closes before the loop turns
  QCoreApplication::processEvents();
  EXPECT_EQ(log, Log{});

  hub.FindNext();
  frame.Open("box", TChildKind::kMailbox);  // and one opened in between is told
  QCoreApplication::processEvents();
  EXPECT_EQ(log, Log{"box find next"});
}

}  // namespace
}  // namespace kestrel::ui
