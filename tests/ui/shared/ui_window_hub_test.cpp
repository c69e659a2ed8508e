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
  bool QueryCommand(int code) override {
    log_.push_back(name_ + " query " + std::to_string(code));
    return true;
  }
  void UpdateMsgsDisplay(int code, const TMsgsIdentify&) override {
    log_.push_back(name_ + " update " + std::to_string(code));
  }
  void SettingChanged(int code) override {
    log_.push_back(name_ + " setting " + std::to_string(code));
  }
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
  TChildWindow* ActiveChild() override { return active; }
  std::vector<TChildWindow*> Children() override {
    std::vector<TChildWindow*> all;
    for (auto& child : children) all.push_back(child.get());
    return all;
  }
  void SettingChanged(int code) override {
    log_.push_back("frame setting " + std::to_string(code));
  }
  void UpdateCommands() override { log_.push_back("frame update commands"); }
  void SendOne(int32_t number) override { log_.push_back("frame send " + std::to_string(number)); }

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
  std::vector<std::string> log;
  FakeFrame frame{log};
  TUiWindowHub hub;
};

using Log = std::vector<std::string>;

TEST_F(UiWindowHubTest, SentNotificationsReachTheirTargetsAtOnce) {
  RecordingChild& box = frame.Open("box", TChildKind::kMailbox);
  RecordingChild& viewer = frame.Open("viewer", TChildKind::kViewer);
  frame.active = &viewer;

  EXPECT_TRUE(hub.QueryCommand(notify::kQueryCopy));
  const std::vector<int32_t> numbers{3};
  hub.UpdateMsgsDisplay(notify::kMsgsAdded, {"inbox", &numbers});
  hub.SettingChanged(notify::kWordwrapOn);
  hub.BoxListChanged();
  EXPECT_EQ(log, (Log{"viewer query 11", "viewer update 12", "box update 12", "frame setting 12",
                      "box setting 12", "viewer setting 12", "box box list"}));

  // ShowsBox asks every child but the mailbox window.
  box.showsFile = "in";
  EXPECT_FALSE(hub.ShowsBox("in"));
  viewer.showsFile = "in";
  EXPECT_TRUE(hub.ShowsBox("in"));
}

TEST_F(UiWindowHubTest, WithoutTheTargetNothingHappensAndTheAnswerIsNo) {
  std::vector<int32_t> numbers;
  EXPECT_FALSE(hub.QueryCommand(notify::kQuerySelected));  // no active child
  EXPECT_FALSE(hub.GetSelectedMsgs(numbers).has_value());
  TMsgIdentify message{"inbox", 5};
  EXPECT_FALSE(hub.NeighbourMsg(true, message));  // no mailbox window
  EXPECT_EQ(message.number, 5);
  EXPECT_EQ(hub.GetCurrentBox(), nullptr);

  frame.active = &frame.Open("viewer", TChildKind::kViewer);
  EXPECT_FALSE(hub.GetSelectedMsgs(numbers).has_value());  // a child's default: not answered

  hub.SetFrame(nullptr);
  hub.SettingChanged(notify::kWordwrapOn);
  hub.Post(notify::kUpdateCommands, 0, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(log, Log{});
}

TEST_F(UiWindowHubTest, PostedNotificationsRunOnTheLoopInOrder) {
  frame.Open("box", TChildKind::kMailbox);
  hub.Post(notify::kSetSortOrder, 0x0105, 0x0100);  // only the low bytes count
  hub.Post(notify::kUpdateCommands, 0, 0);
  hub.Post(notify::kSendOne, 0, 42);
  hub.Post(notify::kFindNext, 0, 0);
  EXPECT_EQ(log, Log{}) << "a posted notification ran before its sender returned";

  QCoreApplication::processEvents();
  EXPECT_EQ(log,
            (Log{"box sort 5 down", "frame update commands", "frame send 42", "box find next"}));
}

TEST_F(UiWindowHubTest, APostedNotificationFindsItsTargetWhenItRuns) {
  frame.Open("box", TChildKind::kMailbox);
  hub.Post(notify::kFindNext, 0, 0);
  frame.children.clear();  // the mailbox window closes before the loop turns
  QCoreApplication::processEvents();
  EXPECT_EQ(log, Log{});

  hub.Post(notify::kFindNext, 0, 0);
  frame.Open("box", TChildKind::kMailbox);  // and one opened in between is told
  QCoreApplication::processEvents();
  EXPECT_EQ(log, Log{"box find next"});
}

}  // namespace
}  // namespace kestrel::ui
