// The compose window on the offscreen platform: its fields as filled from a source
// message, the growing recipient fields, the checks before storing, the close question,
// completion from the address books and files dropped onto it.

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QUrl>

#include "addressbook/address_books.h"
#include "addressbook/address_entries.h"
#include "message/header_fields.h"
#include "settings/prompt.h"
#include "tests/ui/compose/compose_fixture.h"
#include "ui/addressbook/address_book_window.h"
#include "ui/compose/address_field.h"

namespace kestrel::ui {
namespace {

using Note = test::RecordingHub::Note;

// Exercises compose windows without a frame: the tests fill them by typing or by calling them,
// then look at the fields, the outbox, the recorded hub calls and the questions put to the prompt.
// A changed window asks before it closes, so the answer is queued with prompt.Expect before close
// is called. Closing leaves the deletion to the event loop, and Settle has to run before a
// QPointer tells whether the window is gone. Mail heads and address books hold GB2312 bytes while
// the fields show Unicode, so expected texts come in both forms.
TEST_F(ComposeTest, AReplyShowsTheSenderByNameTheQuoteAndRe) {
  const int32_t number = Store(inbox,
                               "From: =?gb2312?B?zfXO5Q==?= <wang@example.org>\n"
                               "Subject: =?gb2312?B?u+HS6Q==?=\n\n"
                               "\xC3\xF7\xCC\xEC\xBC\xFB\n");  // 明天见
  QPointer<TComposeWindow> window = Open(composemode::kReply, inbox, number);
  EXPECT_EQ(window->ToField()->toPlainText(), QStringLiteral("王五"));
  EXPECT_EQ(window->SubjectField()->text(), QStringLiteral("Re: 会议"));
  EXPECT_EQ(window->windowTitle(), T(text::kTitleWriteMail) + QStringLiteral(" (王五)"));
  // Just the end is compared, so the test does not depend on what stands above the quote.
  EXPECT_TRUE(window->Body()->toPlainText().endsWith(QStringLiteral("\n>明天见")));
  EXPECT_FALSE(window->Modified());
  EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("E_from"))->text(),
            QStringLiteral("我 <me@example.test>"));
  prompt.Expect(msgresult::kOK);
  // The To field shows the bare name 王五 and still passes, whereas a name with no known address,
  // such as 张三 in a later test, is refused.
  window->CheckAddresses();
  ASSERT_EQ(prompt.asked().size(), 1u);
  EXPECT_EQ(prompt.asked()[0].text, LoadText(text::kNoticeAddressCheckPassed));
  // The reply is unmodified, so no answer is queued for this close.
  window->close();
  Settle();
}

TEST_F(ComposeTest, EnterGrowsARecipientFieldOnce) {
  QPointer<TComposeWindow> window = Open();
  TAddressField* to = window->ToField();
  const int oneLine = window->OneLineHeight();
  EXPECT_EQ(to->height(), oneLine);
  to->setFocus();
  // The first Enter adds one text line to the height; the second and third must leave it there,
  // which is why the same height is expected in each round.
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(to, Qt::Key_Return);
    // Lets posted layout work finish before the height is read.
    Settle();
    EXPECT_EQ(to->height(), oneLine + to->fontMetrics().height()) << "after Enter " << i + 1;
  }
  // Lines beyond the second are reached by scrolling.
  EXPECT_EQ(to->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(window->CcField()->height(), oneLine);
  prompt.Expect(msgresult::kNo);  // three empty lines are a change
  window->close();
  Settle();
}

// Nothing is stored while the recipients are not right, and the window stays open to
// put them right.
TEST_F(ComposeTest, RecipientsAreCheckedBeforeAnythingIsStored) {
  struct Row {
    const char* what;
    QString to;
    std::string says;
  };
  const Row rows[] = {
      {"no recipient", QString(), std::string(LoadText(text::kErrorNoMailAddressGiven))},
      {"neither an address nor a nickname", QStringLiteral("li@example.org, 张三"),
       LoadFormat(text::kErrorNotValidMailAddress, {"\xD5\xC5\xC8\xFD"})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QPointer<TComposeWindow> window = Open();
    window->ToField()->setFocus();
    Type(window->ToField(), row.to);
    Type(window->SubjectField(), QStringLiteral("主题"));
    // Answers the message box in which Send reports the recipients.
    prompt.Expect(msgresult::kOK);
    window->Send();
    Settle();
    ASSERT_TRUE(window);
    ASSERT_EQ(prompt.asked().size(), 1u);
    EXPECT_EQ(prompt.asked()[0].text, row.says);
    EXPECT_TRUE(Outbox().empty());
    EXPECT_EQ(hub.Count(Note::kSendOne), 0u);
    // The typed subject counts as a change even though Send refused, so closing asks and No
    // discards it.
    prompt.Expect(msgresult::kNo);
    window->close();
    Settle();
    EXPECT_FALSE(window);
    // Empties the list of questions, so that the count of one holds in the next round too.
    // Assigning in place keeps the object the manager was built with.
    prompt = test::ScriptedPrompt();
  }
}

TEST_F(ComposeTest, SendStoresQueuesClosesAndAsksTheFrameToSend) {
  QPointer<TComposeWindow> window = Open();
  window->ToField()->setFocus();
  Type(window->ToField(), QStringLiteral("李四 <li@example.org>"));
  Type(window->SubjectField(), QStringLiteral("你好"));
  window->Body()->setFocus();
  Type(window->Body(), QStringLiteral("正文"));
  EXPECT_TRUE(window->Modified());
  window->Send();
  Settle();
  EXPECT_FALSE(window);
  const THeadList heads = Outbox();
  ASSERT_EQ(heads.size(), 1u);
  // Send does not transfer anything itself: the message waits in the outbox, and the hub is told
  // its number.
  EXPECT_EQ(heads[0].state, sendstate::kQueued);
  EXPECT_EQ(heads[0].subject, "\xC4\xE3\xBA\xC3");
  ASSERT_EQ(hub.Count(Note::kSendOne), 1u);
  for (const auto& call : hub.calls) {
    if (call.note == Note::kSendOne) {
      EXPECT_EQ(call.value, heads[0].number);
    }
  }
}

// A message sent again keeps its blind copies though their row stays hidden.
TEST_F(ComposeTest, AHiddenBccRowIsStillSent) {
  const int32_t number = Store(outbox,
                               "From: me@example.test\nTo: a@example.org\n"
                               "BCC: hidden@example.org\nSubject: again\n\ntext\n",
                               sendstate::kSent);
  QPointer<TComposeWindow> window = Open(composemode::kSendAgain, outbox, number);
  EXPECT_TRUE(window->BccField()->isHidden());
  EXPECT_EQ(window->BccField()->toPlainText(), QStringLiteral("hidden@example.org"));
  window->Queue();
  Settle();
  EXPECT_FALSE(window);
  const THeadList heads = Outbox();
  // Sending again stores a new message. The sent original keeps index 0 and the copy, whose
  // headers are read below, has index 1.
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(GetHeaderField(Stored(heads[1].number)->Headers(), "BCC:"), "hidden@example.org");
}

TEST_F(ComposeTest, TheCloseQuestionAnsweredEachWay) {
  struct Row {
    int answer;
    bool stays;
    uint8_t stored;  // 0xFF: nothing stored
  };
  const int32_t queued = Store(outbox, "From: me@example.test\nTo: a@example.org\n"
                                       "Subject: waiting\n\ntext\n",
                               sendstate::kQueued);
  // The order matters, because all three rounds edit the same stored message. Cancel and No leave
  // its subject as waiting; Yes rewrites it to waiting! and so comes last.
  for (const Row row : {Row{msgresult::kCancel, true, 0xFF}, Row{msgresult::kNo, false, 0xFF},
                        Row{msgresult::kYes, false, sendstate::kQueued}}) {
    SCOPED_TRACE(row.answer);
    // An edited message that was waiting to be sent stays waiting.
    QPointer<TComposeWindow> window = Open(composemode::kEdit, outbox, queued);
    window->SubjectField()->setFocus();
    // Moves the caret behind the text, so the typed mark gives waiting! and not !waiting.
    QTest::keyClick(window->SubjectField(), Qt::Key_End);
    Type(window->SubjectField(), QStringLiteral("!"));
    hub.calls.clear();
    prompt.Expect(row.answer);
    window->close();
    Settle();
    EXPECT_EQ(bool(window), row.stays);
    // The prompt is not reset between rounds, so the latest entry is the one that belongs to this
    // close.
    EXPECT_EQ(prompt.asked().back().text, LoadText(text::kConfirmMessageChangedSaveChanges));
    EXPECT_EQ(prompt.asked().back().buttons, msgbtn::kYesNoCancel);
    TMailHead head;
    ASSERT_TRUE(TMailBox(outbox).ReadHead(queued, head));
    // Both sides are true for Yes alone; for the other answers the stored subject must be
    // unchanged.
    EXPECT_EQ(head.subject == "waiting!", row.stored != 0xFF);
    if (row.stored != 0xFF) {
      EXPECT_EQ(head.state, row.stored);
    }
    // After Cancel the window is still open; closing it with No keeps its edit out of the message
    // the next round opens.
    if (window) {
      prompt.Expect(msgresult::kNo);
      window->close();
      Settle();
    }
  }
}

TEST_F(ComposeTest, CompletionOffersNicknamesOfTheBooks) {
  std::vector<TOpenBook> books =
      OpenBooks(manager->Registry().GetBoxPath(boxkind::kAddressBook), dir.File("books"));
  // The entries are made before the window opens, so it can find them whenever it reads the books.
  SetAddress(*books.front().book, "laowang", "wang@example.org");
  SetAddress(*books.front().book, "\xC0\xCF\xC0\xEE", "li@example.org");  // 老李
  QPointer<TComposeWindow> window = Open();
  TAddressField* to = window->ToField();
  to->setFocus();
  // The part after the last comma is what gets completed, without regard to case: LAO finds
  // laowang and does not offer 老李.
  Type(to, QStringLiteral("a@example.org, LAO"));
  QAbstractItemView* popup = to->Completer()->popup();
  ASSERT_TRUE(popup->isVisible());
  ASSERT_EQ(popup->model()->rowCount(), 1);
  EXPECT_EQ(popup->model()->index(0, 0).data().toString(),
            QStringLiteral("laowang <wang@example.org>"));
  // Accepting replaces LAO with the nickname alone, without the address shown in the popup, and
  // leaves the recipient before it untouched.
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_EQ(to->toPlainText(), QStringLiteral("a@example.org, laowang"));
  EXPECT_FALSE(popup->isVisible());

  to->clear();
  Type(to, QStringLiteral("老"));
  EXPECT_EQ(popup->model()->index(0, 0).data().toString(), QStringLiteral("老李 <li@example.org>"));
  // With the attribute off, close leaves the window in place, and the delete below removes it at
  // once without Settle.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  prompt.Expect(msgresult::kNo);
  window->close();
  delete window;
}

TEST_F(ComposeTest, FilesDroppedOntoTheWindowBecomeAttachments) {
  const std::string first = dir.Write("\xE6\x8A\xA5\xE5\x91\x8A.txt", "report");  // 报告.txt
  const std::string second = dir.Write("b.bin", "b");
  QPointer<TComposeWindow> window = Open();
  // A drop on the body's viewport reaches the text editor first, which could insert the paths as
  // text; the empty body checked at the end shows that it did not.
  for (QWidget* target : {static_cast<QWidget*>(window->Body()->viewport()),
                          static_cast<QWidget*>(window.data())}) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                  QUrl::fromLocalFile(QString::fromStdString(second))});
    // A drag enters before it drops, and the enter event has to be accepted for the files to be
    // taken.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
  }
  // Each file once, however often it is dropped.
  EXPECT_EQ(window->Draft().attachments, (std::vector<std::string>{first, second}));
  EXPECT_EQ(window->AttachField()->text(),
            QString::fromStdString(first) + QStringLiteral("; ") + QString::fromStdString(second));
  EXPECT_TRUE(window->Body()->toPlainText().isEmpty());
  EXPECT_TRUE(window->Modified());
  prompt.Expect(msgresult::kNo);
  window->close();
  Settle();
}

// A text file goes in at the caret, in place of the selection, read as UTF-8 or in the
// system set, whichever it is in.
TEST_F(ComposeTest, ATextFileIsInsertedAtTheCaret) {
  QPointer<TComposeWindow> window = Open();
  window->Body()->setPlainText(QStringLiteral("前XX后"));
  // Both byte strings spell 中文. The second is not valid UTF-8, as D6 opens a two-byte sequence
  // that D0 cannot continue, so it has to be read in the system set.
  for (const std::string& bytes : {std::string("\xE4\xB8\xAD\xE6\x96\x87"),  // 中文, UTF-8
                                   std::string("\xD6\xD0\xCE\xC4")}) {           // GB2312
    const std::string file = dir.Write("text.txt", bytes);
    // Takes the place of the file chooser, so no dialog opens. It refers to this round's file and
    // is replaced before the next use.
    window->ChooseTextFile = [&] { return QString::fromStdString(file); };
    QTextCursor cursor = window->Body()->textCursor();
    // Positions 1 to 3 select XX, leaving 前 before the inserted text and 后 after it.
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    window->Body()->setTextCursor(cursor);
    window->InsertTextFile();
    EXPECT_EQ(window->Body()->toPlainText(), QStringLiteral("前中文后"));
    // Puts XX back for the next round, and for the cancelled choice after the loop.
    window->Body()->setPlainText(QStringLiteral("前XX后"));
  }
  // An empty path means that no file was chosen, and the text must stay as it is.
  window->ChooseTextFile = [] { return QString(); };
  window->InsertTextFile();
  EXPECT_EQ(window->Body()->toPlainText(), QStringLiteral("前XX后"));
  prompt.Expect(msgresult::kNo);
  window->close();
  Settle();
}

// The address book's picker adds its nicknames as lines, and shows the Bcc row when it
// gave blind copies.
TEST_F(ComposeTest, PickedRecipientsAreAddedAndShowTheBccRow) {
  QPointer<TComposeWindow> window = Open();
  Type(window->ToField(), QStringLiteral("a@example.org"));
  // Takes the place of the address book's picker. Returning true confirms the choice, and the
  // names left in picked go into the fields.
  window->PickRecipients = [](TPickedRecipients& picked) {
    picked.to = {"laowang", "\xC0\xCF\xC0\xEE"};  // 老李
    picked.bcc = {"boss"};
    return true;
  };
  QPushButton* to = window->findChild<QPushButton*>(QStringLiteral("BtnTo"));
  ASSERT_TRUE(to);
  to->click();
  // The typed address stays first and each picked name gets a line of its own, three in all, which
  // also makes the field grow.
  EXPECT_EQ(window->ToField()->toPlainText(), QStringLiteral("a@example.org\nlaowang\n老李"));
  EXPECT_GT(window->ToField()->height(), window->OneLineHeight());
  EXPECT_EQ(window->BccField()->toPlainText(), QStringLiteral("boss"));
  EXPECT_FALSE(window->BccField()->isHidden());
  // Returning false must add nothing, so the field still has its three lines.
  window->PickRecipients = [](TPickedRecipients&) { return false; };  // cancelled
  to->click();
  EXPECT_EQ(window->ToField()->Lines().size(), 3u);
  prompt.Expect(msgresult::kNo);
  window->close();
  Settle();
}

// A stored message that goes away takes its window with it, without a question.
TEST_F(ComposeTest, TheWindowOfARemovedMessageCloses) {
  const int32_t number = Store(outbox, "To: a@example.org\nSubject: s\n\nx\n", sendstate::kSaved);
  QPointer<TComposeWindow> window = Open(composemode::kEdit, outbox, number);
  Type(window->SubjectField(), QStringLiteral("x"));
  std::vector<int32_t> numbers;
  // The window reports the stored message it edits as its selection, the same number that the
  // removal notice below carries.
  ASSERT_TRUE(window->GetSelectedMsgs(numbers));
  EXPECT_EQ(numbers, std::vector<int32_t>{number});
  const std::vector<int32_t> removed{number};
  // No answer is queued before this although the typing changed the subject, because the window
  // must close unasked.
  window->UpdateMsgsDisplay(TMsgsChange::kRemoved, {std::string(LoadText(text::kOutbox)), &removed});
  Settle();
  EXPECT_FALSE(window);
}

}  // namespace
}  // namespace kestrel::ui
