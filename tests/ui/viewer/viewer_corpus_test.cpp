// Every message of the shared corpus, shown in the viewer and by the command line's
// `show` (the message as text), must read the same: the sender, the subject and the body.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/message_text_operations.h"
#include "tests/ui/viewer/viewer_fixture.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

// Decoding failures of damaged messages are shown to the user; here they are let pass.
class AnyAnswer : public TPrompt {
 public:
  int Ask(std::string_view, TMsgKind, unsigned) override { return msgresult::kOK; }
};

// A text as a view shows it: the line breaks of any kind are one.
QString Lines(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text;
}

TEST(ViewerCorpus, TheViewerShowsWhatTheCommandLineShows) {
  const std::string shared = test::SharedDir();
  const std::filesystem::path messages = std::filesystem::path(shared) / "corpus" / "messages";
  if (shared.empty() || !std::filesystem::is_directory(messages))
    GTEST_SKIP() << "the shared corpus is absent";
  test::TempDir dir;
  const std::string base = dir.File("in");
  AnyAnswer prompt;
  TUiWindowHub hub;
  std::filesystem::create_directory(dir.File("mail"));
  dir.Write("kestrel.INI", "[System]\r\nmailroot=" + dir.File("mail") + "\r\ninbox=in\r\n");
  TSystemManager manager(dir.File("kestrel.INI"), hub, prompt);
  const std::string inbox(LoadText(text::kInbox));
  const std::string path = manager.Registry().PathOfName(inbox);
  int shown = 0;
  for (const auto& entry : std::filesystem::directory_iterator(messages)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    // Stored as received mail is stored: with CR LF line ends.
    std::string text;
    const std::string raw = bytes.str();
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) text += '\r';
      text += raw[i];
    }
    TMailHead head;
    TMemoryStream stream{text};
    TMailBox(path).AppendMessage(head, stream);

    std::vector<std::string> lines;
    MessageAsText(path, head.number, lines, prompt);
    TMessageWindow viewer(manager, TMsgIdentify{inbox, head.number});
    ASSERT_GE(lines.size(), 5u);
    const auto* sender = viewer.findChild<QLineEdit*>(QStringLiteral("L_msender"));
    const auto* subject = viewer.findChild<QLineEdit*>(QStringLiteral("L_msubject"));
    EXPECT_EQ(ToQt(lines[0]), T(text::kLabelSender) + QStringLiteral(": ") + sender->text() +
                                  QStringLiteral(" <") + sender->toolTip() + QStringLiteral(">"));
    EXPECT_EQ(ToQt(lines[2]), T(text::kLabelSubject) + QStringLiteral(": ") + subject->text());
    std::string body;
    for (size_t i = 5; i < lines.size(); ++i) (body += lines[i]) += "\r\n";
    // The raw text: toPlainText() would read a no-break space back as a blank.
    EXPECT_EQ(Lines(viewer.Body()->document()->toRawText()), Lines(ToQt(body)));
    ++shown;
  }
  EXPECT_GT(shown, 200);
}

}  // namespace
}  // namespace kestrel::ui
