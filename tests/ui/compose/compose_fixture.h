#pragma once
// A mail directory with the system manager over it (an SMTP server named, a sender set, a
// hub that records what the windows tell), messages stored as given, and compose windows
// opened on them without a frame.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <memory>

#include "app/compose_draft.h"
#include "app/system_manager.h"
#include "message/msg_decode.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "ui/compose/compose_window.h"
#include "ui/shared/text_convert.h"
#include "tests/ui/support/driving.h"

namespace kestrel::ui {

using kestrel::test::Type;

class ComposeTest : public ::testing::Test {
 protected:
  ComposeTest() {
    dir.WriteMailSettings(
        "[Connection]\r\nSMTPHost=127.0.0.1\r\nMailAddress=me@example.test\r\n"
        "name=\xCE\xD2\r\n");  // 我
    manager = std::make_unique<TSystemManager>(dir.File("kestrel.INI"), hub, prompt);
    inbox = manager->Registry().GetBoxPath(boxkind::kInbox);
    outbox = manager->Registry().GetBoxPath(boxkind::kOutbox);
  }

  int32_t Store(const std::string& box, const std::string& text,
                uint8_t state = sendstate::kReceived) {
    TMailHead head;
    head.number = kNoMessage;
    head.state = state;
    head.priority = 3;
    head.date = 46390.5;
    TMemoryStream stream{test::Crlf(text)};
    TMailBox(box).AppendMessage(head, stream);
    return head.number;
  }
  // A compose window, shown; it deletes itself when closed.
  QPointer<TComposeWindow> Open(int mode = composemode::kNew, const std::string& box = {},
                                int32_t number = kNoMessage) {
    auto* window = new TComposeWindow(*manager, dir.File("books"), {mode, box, number});
    window->show();
    QCoreApplication::processEvents();
    return window;
  }
  THeadList Outbox() {
    THeadList heads;
    TMailBox(outbox).LoadHeads(heads);
    return heads;
  }
  // Runs posted calls and deferred deletes.
  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  std::unique_ptr<TMsgDecode> Stored(int32_t number) {
    std::unique_ptr<TMsgDecode> decoder = test::StoredDecoder(outbox, number);
    decoder->Decode();
    return decoder;
  }

  test::TempDir dir;
  test::RecordingHub hub;
  test::ScriptedPrompt prompt;
  std::unique_ptr<TSystemManager> manager;
  std::string inbox, outbox;
};

}  // namespace kestrel::ui
