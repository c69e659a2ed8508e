#pragma once
// A mail directory with the system manager over it, messages stored in its inbox as
// given, and viewers opened on them without a frame.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <memory>

#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/idx_file.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "ui/shared/ui_window_hub.h"
#include "ui/viewer/message_window.h"

namespace kestrel::ui {

class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() {
    dir.WriteMailSettings();
    manager = std::make_unique<TSystemManager>(dir.File("kestrel.INI"), hub, prompt);
  }
  // Stores `text` (LF line ends become CR LF) as an unread inbox message.
  int32_t Store(std::string_view text) {
    std::string crlf;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
      crlf += text[i];
    }
    TMailBox box(manager->Registry().PathOfName(inbox));
    TMailHead head;
    head.unread = 1;
    TMemoryStream stream{crlf};
    box.AppendMessage(head, stream);
    return head.number;
  }
  // A viewer on inbox message `number`, shown; deleted by the test or when closed.
  TMessageWindow* Open(int32_t number) {
    auto* viewer = new TMessageWindow(*manager, TMsgIdentify{inbox, number});
    viewer->show();
    QCoreApplication::processEvents();
    return viewer;
  }
  bool Unread(int32_t number) {
    TMailHead head;
    TMailBox(manager->Registry().PathOfName(inbox)).ReadHead(number, head);
    return head.unread != 0;
  }

  test::TempDir dir;
  TUiWindowHub hub;
  test::ScriptedPrompt prompt;
  std::unique_ptr<TSystemManager> manager;
  const std::string inbox{LoadText(text::kInbox)};
};

// A multipart/mixed message with a text part and one Base64 part per (name, bytes).
inline std::string WithAttachments(const std::string& text,
                                   const std::vector<std::pair<std::string, std::string>>& files) {
  std::string message =
      "From: a@example.com\nTo: b@example.com\nSubject: files\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b1\"\n\n--b1\n"
      "Content-Type: text/plain; charset=gb2312\n\n" +
      text + "\n";
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (const auto& [name, bytes] : files) {
    std::string base64;
    for (size_t i = 0; i < bytes.size(); i += 3) {
      uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
      base64 += kAlphabet[(n >> 18) & 63];
      base64 += kAlphabet[(n >> 12) & 63];
      base64 += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
      base64 += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    message += "--b1\nContent-Type: application/octet-stream; name=\"" + name +
               "\"\nContent-Transfer-Encoding: base64\n\n" + base64 + "\n";
  }
  return message + "--b1--\n";
}

}  // namespace kestrel::ui
