/*
 * Builds a real main window for a test and lets the test reach its actions and widgets by object
 * name. The constructor prepares the mail root before it makes the frame, and MakeFrame can run
 * again to act out a restart on the same directory. Open adds a FakeChild, whose fields a test
 * sets or reads directly.
 */
#pragma once
// A main frame on a fresh settings directory (first run done), with scripted prompt and
// stand-in children that record what reaches them.

#include <QMdiSubWindow>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/system_manager.h"
#include "settings/startup.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "ui/frame/main_window.h"
#include "ui/shared/child_window.h"
#include "ui/shared/ui_window_hub.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui::test {

class FakeChild : public QWidget, public TChildWindow {
 public:
  FakeChild(TChildKind kind, const QString& title) : kind_(kind) { setWindowTitle(title); }
  TChildKind ChildKind() const override { return kind_; }
  bool QueryCommand(TCommandQuery query) override {
    return query == TCommandQuery::kSelected && selected;
  }
  std::optional<TMsgIdentify> GetSelectedMsgs(std::vector<int32_t>& numbers) override {
    if (!selected) return std::nullopt;
    numbers = {1};
    return TMsgIdentify{"box", 1};
  }
  void SetSortOrder(int key, bool ascending) override { sortOrders.emplace_back(key, ascending); }

  bool selected = false;
  std::vector<std::pair<int, bool>> sortOrders;

 private:
  TChildKind kind_;
};

class FrameFixture {
 public:
  FrameFixture() {
    const TSettingsLocation location = Location();
    InitializeMailRoot(location, prompt);
    MakeFrame();
  }

  TSettingsLocation Location() const {
    return LocateSettings({{dir.path()}, dir.path(), dir.path()});
  }
  void MakeFrame() {
    // The old frame goes before the new one is built, so the new one reads the settings the old
    // one writes as it goes. Assignment alone would build the new frame first.
    frame.reset();
    frame = std::make_unique<TMainWindow>(Location(), hub, prompt, pump);
  }
  FakeChild& Open(TChildKind kind, const QString& title) {
    auto* child = new FakeChild(kind, title);
    frame->AddChild(child);
    return *child;
  }
  template <typename T = QAction>
  T* Find(const char* name) const {
    return frame->findChild<T*>(QString::fromLatin1(name));
  }

  // The frame is declared last and so destroyed first, while the directory, prompt, hub and pump
  // it uses still exist.
  kestrel::test::TempDir dir;
  kestrel::test::ScriptedPrompt prompt;
  TUiWindowHub hub;
  TWindowPump pump;
  std::unique_ptr<TMainWindow> frame;
};

}  // namespace kestrel::ui::test
