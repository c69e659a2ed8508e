/*
 * Drives a real message viewer over a temporary mail directory and checks what its widgets show
 * and what it leaves behind in the mailbox, the settings and the file system. Each test stores raw
 * message text, opens a viewer on the returned number, and reads child widgets by object name.
 * Questions to the user are answered from a script, so an answer is queued before the step that
 * asks. Starting programs and choosing files are replaced by lambdas that record their arguments.
 * Ownership differs: a unique_ptr where the test deletes the viewer, a QPointer where the viewer
 * deletes itself.
 */
#include "ui/viewer/message_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "addressbook/address_entries.h"
#include "message/text_links.h"
#include "resources/text_ids.h"
#include "settings/window_hub.h"
#include "store/msg_attach_list.h"
#include "tests/ui/viewer/viewer_fixture.h"
#include "ui/addressbook/nickname_dialog.h"
#include "ui/shared/link_opener.h"
#include "ui/shared/text_convert.h"
#include "ui/viewer/attachment_bar.h"

namespace kestrel::ui {
namespace {

// The child is not checked for null, so `name` must be the object name of an existing QLineEdit in
// the viewer.
QString Field(TMessageWindow* viewer, const char* name) {
  return viewer->findChild<QLineEdit*>(QString::fromLatin1(name))->text();
}

TEST_F(ViewerTest, TheEnvelopeOfAChineseMessage) {
  const int32_t number = Store(
      "From: =?gb2312?B?1cXI/Q==?= <zhang@example.com>\n"
      "To: =?gb2312?B?wO7LxA==?= <li@example.com>, wang@example.com\n"
      "Subject: =?gb2312?B?u+HS6c2o1qo=?=\nDate: Mon, 21 Dec 2026 10:30:00 +0000\n"
      "X-Priority: 1\nContent-Type: text/plain; charset=gb2312\n\n\xC4\xFA\xBA\xC3\n");
  std::unique_ptr<TMessageWindow> viewer(Open(number));
  EXPECT_EQ(Field(viewer.get(), "L_msender"), QStringLiteral(u"张三"));
  EXPECT_EQ(viewer->findChild<QLineEdit*>(QStringLiteral("L_msender"))->toolTip(),
            QStringLiteral("zhang@example.com"));
  EXPECT_EQ(Field(viewer.get(), "L_mreceiver"), QStringLiteral(u"李四, wang@example.com"));
  EXPECT_EQ(Field(viewer.get(), "L_msubject"), QStringLiteral(u"会议通知"));
  EXPECT_EQ(viewer->findChild<QLabel*>(QStringLiteral("P_speedbar"))->text(),
            QStringLiteral(u"会议通知"));
  EXPECT_EQ(Field(viewer.get(), "L_mdate"), QStringLiteral("2026-12-21 10:30"));
  EXPECT_EQ(viewer->windowTitle(), QStringLiteral(u"张三, ") + Field(viewer.get(), "L_mdate"));
  // The index runs against the header's number: X-Priority 1 gives 2 here, and X-Priority 5 gives
  // 0 in the stepping test.
  EXPECT_EQ(viewer->PriorityIndex(), 2);
  // Store wrote the line end as CR LF, but the text widget gives back a single LF for it.
  EXPECT_EQ(viewer->Body()->toPlainText(), QStringLiteral(u"您好\n"));
  // Opening does not mark the message read; closing does.
  EXPECT_TRUE(Unread(number));
  // Closing only posts the deletion of the window. Nothing delivers deferred deletions before the
  // end of the test, so the unique_ptr still deletes a living object; delivering them here would
  // make it delete the viewer a second time.
  viewer->close();
  EXPECT_FALSE(Unread(number));
}

TEST_F(ViewerTest, ADoubleClickOnTheSenderOffersToAddItToTheAddressBook) {
  std::unique_ptr<TMessageWindow> viewer(
      Open(Store("From: =?gb2312?B?1cXI/Q==?= <zhang@example.com>\nSubject: s\n\nx\n")));
  bool shown = false;
  // The double click below does not return until the modal dialog is closed, so its handling is
  // queued first and runs inside the dialog's own event loop. `shown` proves that it ran: a failed
  // ASSERT in the lambda leaves only the lambda, not the test.
  QTimer::singleShot(0, [&shown] {
    auto* dialog = qobject_cast<TNicknameDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    shown = true;
    EXPECT_EQ(dialog->E_name->text(), QStringLiteral(u"张三"));
    EXPECT_EQ(dialog->E_mailaddress->text(), QStringLiteral("zhang@example.com"));
    EXPECT_TRUE(dialog->E_name->isReadOnly());
    EXPECT_FALSE(dialog->BtnCancel->isVisible());
    dialog->BtnAddAddress->click();  // the default book is the only one
    // Accepting the dialog ends its event loop and lets the double click return.
    dialog->BtnOK->click();
  });
  QLineEdit* sender = viewer->findChild<QLineEdit*>(QStringLiteral("L_msender"));
  QTest::mouseDClick(sender, Qt::LeftButton);
  EXPECT_TRUE(shown);
  // The address book is searched by the GB2312 bytes of the name, the same four that the Base64
  // word in the From line holds, while the dialog showed them as Unicode.
  EXPECT_EQ(FindAddress(manager->DefaultAddressBook(), "\xD5\xC5\xC8\xFD"), "zhang@example.com");
}

TEST_F(ViewerTest, AnHtmlOnlyMessageIsShownAsText) {
  std::unique_ptr<TMessageWindow> viewer(Open(Store(
      "From: a@example.com\nSubject: html\nContent-Type: text/html; charset=us-ascii\n\n"
      "<html><body><p>Hello <b>there</b></p><script>x()</script></body></html>\n")));
  const QString text = viewer->Body()->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("Hello there"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QLatin1Char('<')));
  // Dropping the tags alone would leave the script's source in the text; its content has to go as
  // well.
  EXPECT_FALSE(text.contains(QStringLiteral("x()")));
}

TEST_F(ViewerTest, TheLongTextRuleWarnsAndCuts) {
  // One byte over the limit is enough to bring the warning.
  const std::string body(TMessageWindow::kMaxShownBytes + 1, 'a');
  // The warning comes while the viewer is being opened, so the answer must be waiting before Open.
  prompt.Expect(msgresult::kOK);
  std::unique_ptr<TMessageWindow> viewer(Open(Store("From: a@b\nSubject: long\n\n" + body)));
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].text, LoadText(text::kWarningMessageTooLarge));
  // The body is plain ASCII, so one byte of the message is one QChar and the two sizes can be
  // compared directly.
  EXPECT_EQ(viewer->Body()->toPlainText().size(), static_cast<qsizetype>(TMessageWindow::kShownBytes));
}

TEST_F(ViewerTest, EscapeClosesAndMarksReadARemovedMessageClosesTheViewer) {
  const int32_t first = Store("From: a@b\nSubject: one\n\nx\n");
  const int32_t second = Store("From: a@b\nSubject: two\n\ny\n");
  // A QPointer turns null when the viewer deletes itself; a unique_ptr would delete it again.
  QPointer<TMessageWindow> viewer = Open(first);
  viewer->activateWindow();
  QTest::keyClick(viewer->Body(), Qt::Key_Escape);
  // With no event loop running, processEvents leaves deferred deletions in the queue, so they are
  // asked for by type.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(viewer.isNull());
  EXPECT_FALSE(Unread(first));

  viewer = Open(second);
  // TMsgsIdentify takes the address of this list, so the list must outlive both notices.
  const std::vector<int32_t> removed{second};
  viewer->UpdateMsgsDisplay(TMsgsChange::kChanged, TMsgsIdentify{inbox, &removed});
  QCoreApplication::processEvents();
  ASSERT_FALSE(viewer.isNull());
  // The removal is only announced; the message stays in the box, which is why its unread mark can
  // still be read below.
  viewer->UpdateMsgsDisplay(TMsgsChange::kRemoved, TMsgsIdentify{inbox, &removed});
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(viewer.isNull());
  EXPECT_TRUE(Unread(second));  // a removed message is not written to
}

TEST_F(ViewerTest, SteppingMarksTheMessageReadAndShowsTheNext) {
  const int32_t first = Store("From: a@b\nSubject: one\n\nx\n");
  const int32_t second = Store("From: a@b\nSubject: two\nX-Priority: 5\n\ny\n");
  std::unique_ptr<TMessageWindow> viewer(Open(first));
  // The same window goes on to the second message. Leaving the first counts as closing it, while
  // the second stays unread as long as it is on show.
  viewer->StepMsg(TMsgIdentify{inbox, second});
  EXPECT_FALSE(Unread(first));
  EXPECT_TRUE(Unread(second));
  EXPECT_EQ(Field(viewer.get(), "L_msubject"), QStringLiteral("two"));
  EXPECT_EQ(viewer->PriorityIndex(), 0);
  std::vector<int32_t> numbers;
  EXPECT_EQ(viewer->GetSelectedMsgs(numbers)->number, second);
  EXPECT_EQ(numbers, std::vector<int32_t>{second});
  // The viewer was given the box by name, but here it is asked by the path of the box.
  EXPECT_TRUE(viewer->ShowsBox(manager->Registry().PathOfName(inbox)));
  EXPECT_TRUE(viewer->QueryCommand(TCommandQuery::kSelected));
  EXPECT_FALSE(viewer->QueryCommand(TCommandQuery::kPaste));
}

// Attachments are "opened" into a list instead of by the desktop. The lambda holds the fixture's
// `this`, so a viewer must not be used after the test has ended.
class AttachmentTest : public ViewerTest {
 protected:
  TMessageWindow* OpenWith(const std::vector<std::pair<std::string, std::string>>& files) {
    TMessageWindow* viewer = Open(Store(WithAttachments("text", files)));
    viewer->OpenDocument = [this](const QString& file) {
      opened.push_back(file);
      return answer;
    };
    return viewer;
  }
  std::vector<QString> opened;
  // What the replaced OpenDocument returns; false makes the viewer report that no program could
  // open the file.
  bool answer = true;
};

TEST_F(AttachmentTest, NoAttachmentsNoBarOtherwiseOneTileEach) {
  std::unique_ptr<TMessageWindow> plain(Open(Store("From: a@b\nSubject: s\n\nx\n")));
  EXPECT_FALSE(plain->AttachBar()->isVisible());

  std::unique_ptr<TMessageWindow> viewer(
      OpenWith({{"Report.PDF", std::string(3000, 'r')}, {"\xB1\xA8\xB8\xE6.txt", "x"}}));
  ASSERT_TRUE(viewer->AttachBar()->isVisible());
  ASSERT_EQ(viewer->AttachBar()->Count(), 2);
  // The size is that of the decoded bytes in whole K, rounded down: 3000 / 1024 gives 2, where the
  // 4000 Base64 characters would give 3. A single byte shows as 0K. The name is shown in lower
  // case.
  EXPECT_EQ(viewer->AttachBar()->Tile(0)->accessibleName(), QStringLiteral("report.pdf (2K)"));
  EXPECT_EQ(viewer->AttachBar()->Tile(1)->accessibleName(), QStringLiteral(u"报告.txt (0K)"));
  // Open and Save wait for a selection; a press selects one tile only.
  auto* open = viewer->AttachBar()->findChild<QPushButton*>(QStringLiteral("BtnOpen"));
  EXPECT_FALSE(open->isEnabled());
  QTest::mousePress(viewer->AttachBar()->Tile(1), Qt::LeftButton);
  EXPECT_TRUE(open->isEnabled());
  EXPECT_TRUE(viewer->AttachBar()->Tile(1)->Selected());
  QTest::mousePress(viewer->AttachBar()->Tile(0), Qt::LeftButton);
  EXPECT_FALSE(viewer->AttachBar()->Tile(1)->Selected());
  EXPECT_EQ(viewer->AttachBar()->Current(), 0);
}

TEST_F(AttachmentTest, OpeningExtractsOnceUnderItsOwnNameInAPrivateDirectory) {
  std::unique_ptr<TMessageWindow> viewer(OpenWith({{"\xB1\xA8\xB8\xE6.txt", "report"}}));
  viewer->OpenAttachment(0);
  QTest::mouseDClick(viewer->AttachBar()->Tile(0), Qt::LeftButton);  // the same as Open
  ASSERT_EQ(opened.size(), 2u);
  // The second opening gets the path of the first, and the count of one shows that no second copy
  // was extracted.
  EXPECT_EQ(opened[0], opened[1]);
  EXPECT_EQ(manager->Attachments().Count(), 1u);
  const QFileInfo file(opened[0]);
  EXPECT_EQ(file.fileName(), QStringLiteral(u"报告.txt"));
  QFile bytes(opened[0]);
  ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
  EXPECT_EQ(bytes.readAll(), QByteArray("report"));
  // The run's directory is the owner's alone.
  const QFileInfo root(file.dir().absolutePath() + QStringLiteral("/.."));
  EXPECT_EQ(root.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

  // The count of one below also shows that the two successful openings asked nothing.
  answer = false;  // the desktop has no program for it
  prompt.Expect(msgresult::kOK);
  viewer->OpenAttachment(0);
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].text, LoadText(text::kErrorNoAssociatedProgramOpenFile));
}

TEST_F(AttachmentTest, WhatTheDesktopWouldRunIsOpenedOnlyAfterAWarning) {
  // The literal is split after \x7F because the E of ELF is a hexadecimal digit and would be read
  // into the escape. With its padding this part is 16 bytes; the next line adds 48, for the 64
  // bytes of a 64-bit ELF header.
  std::string elf = std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(9, '\0');
  // The length is given because the literal holds zero bytes, at the first of which a string built
  // without it would end.
  elf += std::string("\x02\x00\x3E\x00", 4) + std::string(44, '\0');
  const struct {
    const char* name;
    std::string bytes;
    bool warned;
  } cases[] = {
      {"install.sh", "#!/bin/sh\necho hi\n", true},
      {"start.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c x\n", true},
      {"program.exe", "MZ" + std::string(100, '\0'), true},
      {"harmless.txt", elf, true},  // the content decides too
      {"notes.txt", "just text\n", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    opened.clear();
    std::unique_ptr<TMessageWindow> viewer(OpenWith({{row.name, row.bytes}}));
    // The prompt is shared by all rows and keeps its earlier questions, so each row counts from
    // where it started.
    const size_t asked = prompt.asked().size();
    if (row.warned) prompt.Expect(msgresult::kNo);
    viewer->OpenAttachment(0);
    ASSERT_EQ(prompt.asked().size(), asked + (row.warned ? 1 : 0));
    if (!row.warned) {
      EXPECT_EQ(opened.size(), 1u);
      continue;
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(prompt.asked().back().buttons, msgbtn::kYesNo | msgbtn::kNoIsDefault);
    // A "no" is not final: opening the same attachment again and answering "yes" goes through.
    prompt.Expect(msgresult::kYes);
    viewer->OpenAttachment(0);
    EXPECT_EQ(opened.size(), 1u);
  }
}

TEST_F(AttachmentTest, SaveProposesTheSafeNameAndSaveAllKeepsExistingFiles) {
  std::unique_ptr<TMessageWindow> viewer(OpenWith(
      {{"..\\..\\\xB1\xA8\xB8\xE6.txt", "first"}, {"a.txt", "second"}, {"a.txt", "third"}}));
  QString proposed;
  viewer->ChooseSaveFile = [&](const QString& name) {
    proposed = name;
    return QString::fromStdString(dir.File("saved.txt"));
  };
  viewer->SaveAttachment(0);
  // The sender's name carries a path with backslashes; only its last part is proposed.
  EXPECT_EQ(proposed, QStringLiteral(u"报告.txt"));
  EXPECT_EQ(dir.Read("saved.txt"), "first");

  std::filesystem::create_directory(dir.File("all"));
  dir.Write("all/a.txt", "mine");
  viewer->ChooseDirectory = [&] { return QString::fromStdString(dir.File("all")); };
  prompt.Expect(msgresult::kOK);
  viewer->SaveAllAttachments();
  // a.txt is taken by the user's own file, so "second" becomes a (2).txt; "third" then finds both
  // names taken and becomes a (3).txt.
  EXPECT_EQ(dir.Read("all/a.txt"), "mine");
  EXPECT_EQ(dir.Read("all/a (2).txt"), "second");
  EXPECT_EQ(dir.Read("all/a (3).txt"), "third");
  // The name came in GB2312 but is written to disk in UTF-8, which these bytes spell.
  EXPECT_EQ(dir.Read("all/\xE6\x8A\xA5\xE5\x91\x8A.txt"), "first");
}

// Links, found on the displayed lines of the text.
class LinkTest : public ViewerTest {
 protected:
  // The fixed size gives the text a known width to wrap at, and the events are processed so that
  // the layout is ready before positions are measured.
  TMessageWindow* OpenText(const std::string& body) {
    TMessageWindow* viewer = Open(Store("From: a@b\nSubject: links\n\n" + body));
    viewer->resize(400, 300);
    QCoreApplication::processEvents();
    viewer->Links()->Start = [this](const QString& program, const QString& link) {
      started.emplace_back(program, link);
      return startCode;
    };
    return viewer;
  }
  // The middle of the character at `position` of the text, in the viewport.
  static QPoint At(QPlainTextEdit* text, int position) {
    // A cursor of its own on the document, so the caret and the selection of the view stay as they
    // are.
    QTextCursor cursor(text->document());
    cursor.setPosition(position);
    const QRect left = text->cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect right = text->cursorRect(cursor);
    // Halfway between the left edges of this character and the next, for example 24 for edges at
    // 20 and 28. Both must be on one displayed line, so the last character of a line will not do.
    return {(left.left() + right.left()) / 2, left.center().y()};
  }
  static QString LinkAtText(TMessageWindow* viewer, const QString& text) {
    const int position = viewer->Body()->toPlainText().indexOf(text);
    // ASSERT cannot be used in a function that returns a value, so a text that is not found is
    // reported and the lookup goes on at position 0.
    EXPECT_GE(position, 0) << text.toStdString();
    return viewer->Links()->LinkAt(At(viewer->Body(), position + 1));
  }
  std::vector<std::pair<QString, QString>> started;
  // What the replaced Start returns: 0 for a program that started, otherwise the code shown in the
  // error message.
  int startCode = 0;
};

TEST_F(LinkTest, FoundAtTheEndOfALineAfterACommaAndAtMostFive) {
  std::unique_ptr<TMessageWindow> viewer(OpenText(
      "see http://a.example/end\nhttp://b.example/c, then\n"
      "http://1 http://2 http://3 http://4 http://5 http://6\n"));
  EXPECT_EQ(LinkAtText(viewer.get(), QStringLiteral("a.example")),
            QStringLiteral("http://a.example/end"));
  EXPECT_EQ(LinkAtText(viewer.get(), QStringLiteral("b.example")),
            QStringLiteral("http://b.example/c"));
  EXPECT_EQ(LinkAtText(viewer.get(), QStringLiteral("then")), QString());
  EXPECT_EQ(LinkAtText(viewer.get(), QStringLiteral("see")), QString());
  // The limit counts per line: this is the fifth link of its line but the seventh of the whole
  // text, and it is still found.
  EXPECT_EQ(LinkAtText(viewer.get(), QStringLiteral("http://5")), QStringLiteral("http://5"));
  EXPECT_EQ(LinkAtText(viewer.get(), QStringLiteral("http://6")), QString());
}

TEST_F(LinkTest, WrappedLinesCountAsDisplayed) {
  manager->Settings().wordwrap = true;
  const std::string words = "word word word word word word word word word word word word ";
  std::unique_ptr<TMessageWindow> viewer(OpenText(words + words + "http://wrapped.example/z\n"));
  QPlainTextEdit* body = viewer->Body();
  // Without a wrap, the place one line higher would lie outside the paragraph and the check below
  // would prove nothing.
  ASSERT_GT(body->document()->firstBlock().layout()->lineCount(), 1);
  const int position = body->toPlainText().indexOf(QStringLiteral("wrapped")) + 1;
  EXPECT_EQ(viewer->Links()->LinkAt(At(body, position)), QStringLiteral("http://wrapped.example/z"));
  // The same place one displayed line higher is plain words.
  const QPoint above = At(body, position) - QPoint(0, body->fontMetrics().height());
  EXPECT_EQ(viewer->Links()->LinkAt(above), QString());
  // The hand shows over the link only.
  QMouseEvent over(QEvent::MouseMove, At(body, position), body->viewport()->mapToGlobal(At(body, position)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // The event goes straight to the viewport, where a text edit receives its mouse events, with no
  // need to move the real pointer.
  QCoreApplication::sendEvent(body->viewport(), &over);
  EXPECT_EQ(body->viewport()->cursor().shape(), Qt::PointingHandCursor);
  QMouseEvent off(QEvent::MouseMove, above, body->viewport()->mapToGlobal(above), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(body->viewport(), &off);
  EXPECT_EQ(body->viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(LinkTest, TheFirstOpeningAsksForTheProgramAndKeepsIt) {
  std::unique_ptr<TMessageWindow> viewer(
      OpenText("mail mailto:li@example.com now\nweb http://x.example/\n"));
  QPlainTextEdit* body = viewer->Body();
  const QPoint mail = At(body, body->toPlainText().indexOf(QStringLiteral("li@")));
  // The desktop's handler is offered first; "no" chooses another program.
  viewer->Links()->ChooseProgram = [](const QString& link) {
    EXPECT_EQ(link, QStringLiteral("mailto:li@example.com"));
    return QStringLiteral("/usr/bin/mailer");
  };
  prompt.Expect(msgresult::kNo);
  QTest::mouseDClick(body->viewport(), Qt::LeftButton, {}, mail);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], std::make_pair(QStringLiteral("/usr/bin/mailer"),
                                       QStringLiteral("mailto:li@example.com")));
  // The program is kept for mailto links alone; the http link further down still brings the
  // question.
  EXPECT_EQ(manager->Setup().GetUrlProgram(kLinkMailTo), "/usr/bin/mailer");
  QTest::mouseDClick(body->viewport(), Qt::LeftButton, {}, mail);  // no question now
  EXPECT_EQ(started.size(), 2u);

  // Beside a link nothing opens; "yes" keeps the desktop's handler; a start that fails
  // is reported and keeps nothing.
  QTest::mouseDClick(body->viewport(), Qt::LeftButton, {},
                     At(body, body->toPlainText().indexOf(QStringLiteral("web"))));
  EXPECT_EQ(started.size(), 2u);
  startCode = 2;
  // Two answers in the order they are needed: "yes" to the desktop's handler, then OK to the
  // report of the failed start.
  prompt.Expect(msgresult::kYes);
  prompt.Expect(msgresult::kOK);
  viewer->Links()->OpenLink(QStringLiteral("http://x.example/"));
  EXPECT_EQ(started.back().first, TLinkOpener::DesktopHandler());
  EXPECT_EQ(prompt.asked().back().text, LoadFormat(text::kErrorFileOpenError, {int64_t{2}}));
  // As nothing was kept, the next opening asks again, and this time the start succeeds and the
  // handler is stored.
  EXPECT_EQ(manager->Setup().GetUrlProgram(kLinkHttp), "");
  startCode = 0;
  prompt.Expect(msgresult::kYes);
  viewer->Links()->OpenLink(QStringLiteral("http://x.example/"));
  EXPECT_EQ(manager->Setup().GetUrlProgram(kLinkHttp), "xdg-open");
}

}  // namespace
}  // namespace kestrel::ui
