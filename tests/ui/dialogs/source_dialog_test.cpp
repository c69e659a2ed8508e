/*
 * Stores raw messages in a mailbox and opens them in the dialog that shows a message's source. One
 * test switches between the header view and the whole text, then saves, and compares the file with
 * the stored bytes. The other stores a message beyond the display limit and expects a notice and a
 * shortened text. Questions go to a scripted prompt and the file choice is replaced by a function,
 * so no test waits for a user.
 */
#include "ui/dialogs/source_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

class SourceDialogTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  // These members are initialised from one another in the order they stand: the directory gives
  // the base path, and storing the message needs both the path and the text.
  std::string base = dir.File("in");
  test::ScriptedPrompt prompt;
  const std::string text = test::Crlf(
      "From: =?gb2312?B?1cXI/Q==?= <zhang@example.com>\nSubject: raw\n\n\xC4\xFA\xBA\xC3\n"
      "second line\n");
  int32_t number = test::StoreMessage(base, text);
};

TEST_F(SourceDialogTest, HeaderViewThenTheWholeMessageAndSaveAsCopiesItAll) {
  TSourceDialog dialog(base, number, prompt);
  EXPECT_EQ(dialog.windowTitle(), T(text::kTitleRawMessage));
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("L_label"))->text(),
            T(text::kLabelHeaderInformation));
  // The header view keeps the encoded word of the sender undecoded and ends before the blank line.
  EXPECT_EQ(dialog.Memo()->toPlainText(),
            QStringLiteral("From: =?gb2312?B?1cXI/Q==?= <zhang@example.com>\nSubject: raw"));
  dialog.findChild<QToolButton*>(QStringLiteral("SB_all"))->click();
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("L_label"))->text(),
            T(text::kLabelRawMessageText));
  EXPECT_TRUE(dialog.Memo()->toPlainText().endsWith(QStringLiteral(u"\n\n您好\nsecond line")));
  // Goes back to the header view on purpose: the saved file must hold the whole message even while
  // only the header is shown.
  dialog.findChild<QToolButton*>(QStringLiteral("SB_head"))->click();
  dialog.ChooseSaveFile = [this] { return QString::fromStdString(dir.File("saved.eml")); };
  dialog.SaveAs();
  EXPECT_EQ(dir.Read("saved.eml"), text);
}

TEST_F(SourceDialogTest, TooMuchTextShowsWhatFitsWithANotice) {
  const std::string line(1000, 'a');
  // Grows by 1001 bytes at a time until it has passed the limit, so the body alone is too big to
  // be shown.
  std::string body;
  while (body.size() <= TSourceDialog::kMaxShownBytes) body += line + "\n";
  const int32_t large = test::StoreMessage(base, test::Crlf("Subject: large\n\n" + body));
  TSourceDialog dialog(base, large, prompt);
  prompt.Expect(msgresult::kOK);
  dialog.ShowLines(false);
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].text, LoadText(text::kNoticeMessageTooBigShowFull));
  const qsizetype shown = dialog.Memo()->toPlainText().size();
  // The shown length may fall up to about one percent short of the limit, but may not exceed it.
  // Characters can be held against a byte limit here because the text is plain ASCII.
  EXPECT_GT(shown, static_cast<qsizetype>(TSourceDialog::kMaxShownBytes / 100 * 99));
  EXPECT_LE(shown, static_cast<qsizetype>(TSourceDialog::kMaxShownBytes));
}

}  // namespace
}  // namespace kestrel::ui
