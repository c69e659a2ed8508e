/*
 * Fixes the message box's titles, icons, button order, keyboard answers and pixel layout. Most
 * tests build a TMessageBox directly, show it without blocking and send it events, then read its
 * result; the last goes through TWindowPrompt, whose Ask blocks until a step queued beforehand
 * answers. QRect's right() and bottom() name the last pixel inside the rectangle, which is why
 * many of the distances add or subtract 1.
 */
#include "ui/shared/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {
namespace {

// The order of findChildren need not be the order on screen, so the buttons are sorted by their x.
// Callers use this before the box is shown, so the constructor must already have placed the
// buttons.
std::vector<QPushButton*> ButtonsLeftToRight(const TMessageBox& box) {
  std::vector<QPushButton*> buttons;
  for (QPushButton* button : box.findChildren<QPushButton*>()) buttons.push_back(button);
  std::sort(buttons.begin(), buttons.end(),
            [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
  return buttons;
}

TEST(MessageBox, KindsGiveTheirTitleAndIcon) {
  struct Row {
    TMsgKind kind;
    uint32_t title;  // 0: the program file's name
    bool icon;
  };
  const Row rows[] = {
      {TMsgKind::kWarning, text::kMessageBoxTitleWarning, true},
      {TMsgKind::kError, text::kMessageBoxTitleError, true},
      {TMsgKind::kInformation, text::kMessageBoxTitleInformation, true},
      {TMsgKind::kConfirmation, text::kMessageBoxTitleConfirmation, true},
      {TMsgKind::kPlain, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.kind));
    TMessageBox box(QStringLiteral(u"文字"), row.kind, msgbtn::kOK);
    // The plain kind is titled with the name of the running program, so this row depends on the
    // test program being called message_box_test.
    EXPECT_EQ(box.windowTitle(), row.title ? T(row.title) : QStringLiteral("message_box_test"));
    EXPECT_EQ(box.IconRect().isEmpty(), !row.icon);
    // The text starts after a margin of 10, the icon and another 10: an icon 32 wide would put it
    // at 52. Without an icon it starts at 10.
    EXPECT_EQ(box.TextRect().left(), row.icon ? 10 + box.IconRect().width() + 10 : 10);
  }
}

TEST(MessageBox, ButtonsInOrderWithTheirCaptionsAndTheEscapeRules) {
  struct Row {
    const char* name;
    unsigned buttons;
    std::vector<uint32_t> captions;
    // A 0 here skips the check of the Return key, as for Abort Retry Ignore.
    int enter;   // the default button's result
    int escape;  // what Esc answers; 0: Esc leaves the box open
  };
  // Buttons keep one fixed order whatever flags are combined; the last row sets nine flag bits and
  // shows all nine captions in that order. Esc answers Cancel where there is such a button, No for
  // Yes and No, and OK for a lone OK. With Abort, Retry and Ignore it answers nothing and the box
  // stays open.
  const Row rows[] = {
      {"OK", msgbtn::kOK, {text::kMessageBoxButtonOK}, msgresult::kOK, msgresult::kOK},
      {"Yes No",
       msgbtn::kYesNo,
       {text::kMessageBoxButtonYes, text::kMessageBoxButtonNo},
       msgresult::kYes,
       msgresult::kNo},
      {"Yes No, No the default",
       msgbtn::kYesNo | msgbtn::kNoIsDefault,
       {text::kMessageBoxButtonYes, text::kMessageBoxButtonNo},
       msgresult::kNo,
       msgresult::kNo},
      {"Yes No Cancel",
       msgbtn::kYesNoCancel,
       {text::kMessageBoxButtonYes, text::kMessageBoxButtonNo, text::kMessageBoxButtonCancel},
       msgresult::kYes,
       msgresult::kCancel},
      {"Yes Cancel",
       msgbtn::kYes | msgbtn::kCancel,
       {text::kMessageBoxButtonYes, text::kMessageBoxButtonCancel},
       msgresult::kYes,
       msgresult::kCancel},
      {"OK Cancel",
       msgbtn::kOK | msgbtn::kCancel,
       {text::kMessageBoxButtonOK, text::kMessageBoxButtonCancel},
       msgresult::kOK,
       msgresult::kCancel},
      {"Abort Retry Ignore",
       msgbtn::kAbort | msgbtn::kRetry | msgbtn::kIgnore,
       {text::kMessageBoxButtonAbort, text::kMessageBoxButtonRetry, text::kMessageBoxButtonIgnore},
       0,
       0},
      {"every button",
       0x1FF,
       {text::kMessageBoxButtonYes, text::kMessageBoxButtonNo, text::kMessageBoxButtonOK,
        text::kMessageBoxButtonCancel, text::kMessageBoxButtonAbort, text::kMessageBoxButtonRetry,
        text::kMessageBoxButtonIgnore, text::kMessageBoxButtonAll, text::kMessageBoxButtonHelp},
       msgresult::kYes,
       msgresult::kCancel},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMessageBox box(QStringLiteral("Continue?"), TMsgKind::kConfirmation, row.buttons);
    const std::vector<QPushButton*> buttons = ButtonsLeftToRight(box);
    // Has to stop the test on a mismatch, since the loop below indexes the captions by the number
    // of buttons.
    ASSERT_EQ(buttons.size(), row.captions.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i]->text(), T(row.captions[i]));
      EXPECT_EQ(buttons[i]->size(), QSize(77, 25));
      if (i > 0) {
        // A button at x 10 that is 77 wide has its right at 86; with the next one at 95 the gap is
        // 95 - 86 - 1 = 8.
        EXPECT_EQ(buttons[i]->x() - buttons[i - 1]->geometry().right() - 1, 8);
      }
    }
    // The row is centred in the box.
    const int rowLeft = buttons.front()->x();
    const int rowRight = box.width() - 1 - buttons.back()->geometry().right();
    // An odd remainder cannot be split evenly: one button of 77 in a box of 200 leaves 123, so 61
    // on one side and 62 on the other.
    EXPECT_LE(std::abs(rowLeft - rowRight), 1);

    box.show();
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(box.isVisible(), row.escape == 0);
    if (row.escape != 0) {
      EXPECT_EQ(box.result(), row.escape);
    }

    if (row.enter != 0) {
      // Return needs a fresh box, because Esc has usually closed the first one already.
      TMessageBox again(QStringLiteral("Continue?"), TMsgKind::kConfirmation, row.buttons);
      again.show();
      QTest::keyClick(&again, Qt::Key_Return);
      EXPECT_FALSE(again.isVisible());
      EXPECT_EQ(again.result(), row.enter);
    }
  }
}

// Closing the window differs from Esc: the table above has Esc answer No for Yes and No, while
// close() gives Cancel although the box has no such button. Help is found under result 0 and does
// not end the box.
TEST(MessageBox, ClosingItOtherwiseAnswersCancelAndHelpKeepsItOpen) {
  TMessageBox box(QStringLiteral("Continue?"), TMsgKind::kConfirmation,
                  msgbtn::kYesNo | msgbtn::kHelp);
  box.show();
  QTest::mouseClick(box.Button(0), Qt::LeftButton);
  EXPECT_TRUE(box.isVisible());
  box.close();
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), msgresult::kCancel);
}

TEST(MessageBox, SizedByItsTextWrappedAtHalfTheScreen) {
  const int halfScreen = QGuiApplication::primaryScreen()->availableGeometry().width() / 2;
  TMessageBox small(QStringLiteral("OK"), TMsgKind::kPlain, msgbtn::kOK);
  // A text this short gets the width of 200. The height is a top margin of 10, one line of text,
  // and 43 made up of the gap of 10, the button's 25 and the 8 below it.
  EXPECT_EQ(small.size(), QSize(200, small.fontMetrics().height() + 10 + 43));

  QString longText;
  for (int i = 0; i < 60; ++i) longText += QStringLiteral(u"无法连接到邮件服务器，请检查设置。");
  TMessageBox wrapped(longText, TMsgKind::kError, msgbtn::kOK);
  // The width is held between two bounds, so that wrapping far too early fails as well: on a
  // screen 800 wide, half is 400 and the text must be 301 to 401 wide. The height of more than
  // three lines shows that it did wrap.
  EXPECT_LE(wrapped.TextRect().width(), halfScreen + 1);
  EXPECT_GT(wrapped.TextRect().width(), halfScreen * 3 / 4);
  EXPECT_GT(wrapped.TextRect().height(), 3 * wrapped.fontMetrics().height());
  EXPECT_EQ(wrapped.width(), wrapped.TextRect().right() + 1 + 10);
  // Text block, 10 below it the buttons, 8 below them the bottom.
  const QPushButton* ok = wrapped.Button(msgresult::kOK);
  EXPECT_EQ(ok->y(), wrapped.TextRect().bottom() + 1 + 10);
  EXPECT_EQ(wrapped.height(), ok->geometry().bottom() + 1 + 8);

  // A short text is centred on the taller icon.
  TMessageBox withIcon(QStringLiteral("OK"), TMsgKind::kInformation, msgbtn::kOK);
  EXPECT_EQ(withIcon.IconRect().top(), 10);
  EXPECT_LE(std::abs(withIcon.TextRect().center().y() - withIcon.IconRect().center().y()), 1);
}

TEST(MessageBox, ThePromptShowsCoreTextAndReturnsTheAnswer) {
  TWindowPrompt prompt;
  QString shownTitle;
  // Ask returns only after an answer, so the click is queued first and runs in the box's own event
  // loop. The box is created inside Ask, so the step finds it as the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shownTitle = box->windowTitle();
    QTest::mouseClick(box->Button(msgresult::kNo), Qt::LeftButton);
  });
  // "继续？" in the system character set, with the core's line ends.
  EXPECT_EQ(
      prompt.Ask("550 no\r\n\r\n\xBC\xCC\xD0\xF8\xA3\xBF", TMsgKind::kWarning, msgbtn::kYesNo),
      msgresult::kNo);
  EXPECT_EQ(shownTitle, T(text::kMessageBoxTitleWarning));
}

}  // namespace
}  // namespace kestrel::ui
