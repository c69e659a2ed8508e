// The drafts of replies, forwards, messages sent again and edited ones, built from stored
// messages, and their storing through the encoder.

#include "app/compose_draft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "addressbook/address_books.h"
#include "addressbook/address_entries.h"
#include "app/system_manager.h"
#include "message/header_fields.h"
#include "message/msg_decode.h"
#include "resources/text_table.h"
#include "settings/file_io.h"
#include "settings/setting_keys.h"
#include "settings/setup_manager.h"
#include "store/day_count.h"
#include "store/idx_file.h"
#include "tests/message/msg_test_util.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using Note = test::RecordingHub::Note;
using test::Crlf;
using Lines = std::vector<std::string>;

// Builds drafts from messages stored in real mailboxes and stores drafts back through the encoder.
// The fixture sets up a system manager over a temporary directory, with a hub that records change
// notes and a scripted prompt. Most tests store a source message, call BuildDraft with a mode and
// compare the draft's fields; the storing tests go on through StoreDraft and read the head, the
// decoded message or the recorded notes. The manager's name list links the two halves: building a
// draft enters the shown names there, and checking recipients looks them up again.
class ComposeDraftTest : public ::testing::Test {
 protected:
  ComposeDraftTest() {
    std::filesystem::create_directory(dir.File("files"));
    // The settings have to be on disk before the manager is created in the next line.
    dir.WriteMailSettings("[Connection]\r\nMailAddress=me@example.test\r\n");
    manager = std::make_unique<TSystemManager>(dir.File("kestrel.INI"), hub, prompt);
    inbox = manager->Registry().GetBoxPath(boxkind::kInbox);
    outbox = manager->Registry().GetBoxPath(boxkind::kOutbox);
    // The directory for further books is not created, so the default address book is the one these
    // tests work with.
    books = OpenBooks(manager->Registry().GetBoxPath(boxkind::kAddressBook), dir.File("books"));
  }

  // Stores `text` in `box` with the given summary fields; returns its number.
  int32_t Store(const std::string& box, const std::string& text, uint8_t priority = 3,
                uint16_t label = 0, uint8_t state = sendstate::kReceived) {
    TMailHead head;
    // A head without a number makes AppendMessage issue one, which it writes back into the head;
    // that is the number returned below.
    head.number = kNoMessage;
    head.priority = priority;
    head.label = label;
    head.state = state;
    head.date = 35623.4375;  // 1997-07-12 10:30:00
    TMemoryStream stream{Crlf(text)};
    TMailBox(box).AppendMessage(head, stream);
    return head.number;
  }

  // Takes the source from the inbox and aims the draft at the outbox. The address passed in the
  // place is the user's own, which a reply to all leaves out. Tests with a source in the outbox
  // call BuildDraft themselves.
  TComposeDraft Build(int mode, int32_t number, bool originalReply = true) {
    TDraftPlace place{outbox, manager->Names(), originalReply, "me@example.test", dir.File("files"),
                      prompt};
    return BuildDraft({mode, inbox, number}, place);
  }

  test::TempDir dir;
  // The hub and the prompt are handed to the manager, so they stay declared before it and are
  // destroyed after it.
  test::RecordingHub hub;
  test::ScriptedPrompt prompt;
  std::unique_ptr<TSystemManager> manager;
  std::string inbox, outbox;
  std::vector<TOpenBook> books;
};

// The user's address stands in To and, in other case, in Cc, so that a reply to all has both to
// drop. The quoted name contains a comma, which must not split it into two recipients. The subject
// is encoded and already starts with "Re: ".
constexpr const char* kPlain =
    "From: Wang Wu <wang@example.org>\n"
    "To: me@example.test, Li Si <li@example.org>\n"
    "Cc: \"Zhao, Liu\" <zhao@example.org>, ME@Example.Test\n"
    "Subject: Re: =?gb2312?B?u+HS6Q==?=\n"
    "\n"
    "first line\n"
    "\n"
    "second\n";

// Who a reply goes to, and how it is shown: by name, while the name list knows the address.
TEST_F(ComposeDraftTest, RepliesGoToTheReplyAddressOrTheSenderShownByName) {
  struct Row {
    const char* what;
    int mode;
    std::string header;
    Lines to, cc;
  };
  const std::string gbName = "\xCD\xF5\xCE\xE5";  // 王五
  const Row rows[] = {
      {"sender", composemode::kReply, "From: Wang Wu <wang@example.org>\n", {"Wang Wu"}, {}},
      {"reply address before sender",
       composemode::kReply,
       "From: x@example.org\nReply-To: =?gb2312?B?zfXO5Q==?= <reply@example.org>\n",
       {gbName},
       {}},
      {"bare sender", composemode::kReply, "From: bare@example.org\n", {"bare@example.org"}, {}},
      {"all but the user, Cc kept",
       composemode::kReplyAll,
       kPlain,
       {"Wang Wu", "Li Si"},
       {"\"Zhao, Liu\""}},
      {"forward has no recipient", composemode::kForward, kPlain, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // For the bare header rows this adds the rest of the message. kPlain already has its blank
    // line, so there the addition just lengthens the body.
    const TComposeDraft draft = Build(row.mode, Store(inbox, row.header + "Subject: s\n\nx\n"));
    EXPECT_EQ(draft.to, row.to);
    EXPECT_EQ(draft.cc, row.cc);
    EXPECT_TRUE(draft.bcc.empty());
    // The shown names resolve, so the check passes although no address is in sight.
    EXPECT_TRUE(CheckRecipients(draft.to, *manager, books).empty());
    EXPECT_TRUE(CheckRecipients(draft.cc, *manager, books).empty());
  }
  // Building the replies entered these names with their addresses. The quotation marks stay part
  // of the name, since the recipient check splits entries at commas.
  EXPECT_EQ(manager->Names().FindValue(gbName), "reply@example.org");
  EXPECT_EQ(manager->Names().FindValue("\"Zhao, Liu\""), "zhao@example.org");
}

TEST_F(ComposeDraftTest, SubjectsQuotingAndTheOriginalReplySetting) {
  const int32_t number = Store(inbox, kPlain);
  // The decoded subject of the source, with its own prefix. A reply puts a further one in front,
  // which gives "Re: Re: " and the two characters.
  const std::string subject = "Re: \xBB\xE1\xD2\xE9";  // Re: 会议
  // The date is the one Store gives its messages. An empty line becomes a lone mark.
  const Lines quoted = {"At 1997-07-12 10:30:00, you wrote:", ">first line", ">", ">second"};
  const Lines forwarded = {">From: Wang Wu <wang@example.org>",
                           ">To: me@example.test, Li Si <li@example.org>",
                           ">Subject: " + subject,
                           "",
                           ">first line",
                           ">",
                           ">second"};
  struct Row {
    int mode;
    bool originalReply;
    std::string subject;
    Lines body;
  };
  // The setting takes the quoted text out of a reply and nothing else: a forward quotes the
  // message either way, and sending again copies subject and text without prefix or mark.
  const Row rows[] = {
      {composemode::kReply, true, "Re: " + subject, quoted},
      {composemode::kReplyAll, true, "Re: " + subject, quoted},
      {composemode::kReply, false, "Re: " + subject, {}},
      {composemode::kForward, true, "Fw: " + subject, forwarded},
      {composemode::kForward, false, "Fw: " + subject, forwarded},
      {composemode::kSendAgain, false, subject, {"first line", "", "second"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.mode << " " << row.originalReply);
    const TComposeDraft draft = Build(row.mode, number, row.originalReply);
    EXPECT_EQ(draft.subject, row.subject);
    EXPECT_EQ(draft.body, row.body);
    EXPECT_EQ(draft.boxPath, outbox);
    // Building stores nothing, so the draft has no number yet, although its source has one.
    EXPECT_EQ(draft.number, kNoMessage);
  }
}

TEST_F(ComposeDraftTest, AReplyAtMidnightLeavesTheTimeOut) {
  TMailHead head;
  head.number = kNoMessage;
  // A whole number of days, without the fraction that carries the time. Store always sets a time,
  // so this message is appended by hand.
  head.date = 35623;
  TMemoryStream stream{Crlf("From: a@b.c\n\ntext\n")};
  TMailBox(inbox).AppendMessage(head, stream);
  EXPECT_EQ(Build(composemode::kReply, head.number).body.front(), "At 1997-07-12, you wrote:");
}

TEST_F(ComposeDraftTest, LabelPriorityAndStateComeFromTheSource) {
  struct Row {
    uint8_t priority;
    int index;
  };
  // Stored priorities run against the index: 1 gives the last choice, 2, and 5 gives the first, 0.
  // A value of 0 is none of the three and falls to the middle one, 1.
  for (const Row row : {Row{1, 2}, Row{3, 1}, Row{5, 0}, Row{0, 1}}) {
    const TComposeDraft draft =
        Build(composemode::kReply, Store(inbox, kPlain, row.priority, 6, sendstate::kSent));
    EXPECT_EQ(draft.priorityIndex, row.index) << int(row.priority);
    EXPECT_EQ(draft.label, 6);
    // The draft carries the state of its source message, even in a reply.
    EXPECT_EQ(draft.state, sendstate::kSent);
  }
}

// Sending again copies recipients (blind ones too), the stored attachment list, subject and
// text unchanged; editing keeps the message where it is.
TEST_F(ComposeDraftTest, SendAgainAndEditCopyEverything) {
  // Both files must exist, as a listed file that is gone would be taken from the message instead.
  // One name has a space, which must not split the list.
  const std::string a = dir.Write("files/a.txt", "A"), b = dir.Write("files/b b.txt", "B");
  // The recipient and attachment lists are folded onto a second line, so they have to be joined
  // before they are split at commas.
  const int32_t number = Store(outbox,
                               "From: me@example.test\n"
                               "To: wang <wang@example.org>,\n li@example.org\n"
                               "CC: c@example.org\n"
                               "BCC: hidden@example.org\n"
                               "Subject: plain\n"
                               "X-OwlAttach: " +
                                   a + ",\n " + b +
                                   "\n"
                                   "\n"
                                   ">not a quote\n",
                               1, 3, sendstate::kQueued);
  TDraftPlace place{outbox, manager->Names(), true, "", dir.File("files"), prompt};
  for (int mode : {composemode::kSendAgain, composemode::kEdit}) {
    const TComposeDraft draft = BuildDraft({mode, outbox, number}, place);
    // The recipient with a name is shown by that name, the bare address as it is.
    EXPECT_EQ(draft.to, (Lines{"wang", "li@example.org"}));
    EXPECT_EQ(draft.cc, Lines{"c@example.org"});
    EXPECT_EQ(draft.bcc, Lines{"hidden@example.org"});
    EXPECT_EQ(draft.attachments, (Lines{a, b}));
    EXPECT_EQ(draft.subject, "plain");
    // A text line that starts with the quote mark is copied as it stands, neither marked again nor
    // stripped.
    EXPECT_EQ(draft.body, Lines{">not a quote"});
    EXPECT_EQ(draft.priorityIndex, 2);
    EXPECT_EQ(draft.label, 3);
    EXPECT_EQ(draft.state, sendstate::kQueued);
    // The one difference between the modes: editing keeps the number, so storing replaces the
    // message, while sending again starts a new one.
    EXPECT_EQ(draft.number, mode == composemode::kEdit ? number : kNoMessage);
  }
}

// A queued message whose listed file is gone since (a forward's file of an earlier run)
// keeps that attachment: it is taken from the message, the files still there stay as listed.
TEST_F(ComposeDraftTest, AListedFileThatIsGoneIsTakenFromTheMessage) {
  const std::string kept = dir.Write("files/kept.txt", "kept");
  const std::string gone = dir.Write("files/gone.txt", "gone");
  TComposeDraft draft = NewDraft(outbox);
  draft.to = {"li@example.org"};
  draft.attachments = {kept, gone};
  // Storing writes both files into the message, which is why the contents can still be recovered
  // once one of them is removed.
  StoreDraft(draft, true, true, *manager, books);
  std::filesystem::remove(gone);
  TDraftPlace place{outbox, manager->Names(), true, "", dir.File("files"), prompt};
  for (int mode : {composemode::kEdit, composemode::kSendAgain}) {
    const TComposeDraft again = BuildDraft({mode, outbox, draft.number}, place);
    ASSERT_EQ(again.attachments.size(), 2u) << mode;
    EXPECT_EQ(again.attachments[0], kept);
    // The recovered file keeps its name but lies at another path, and nothing is written back to
    // where the old one was.
    EXPECT_NE(again.attachments[1], gone);
    EXPECT_EQ(std::filesystem::path(again.attachments[1]).filename(), "gone.txt");
    EXPECT_EQ(ReadFileBytes(again.attachments[1], 100), "gone");
  }
}

// A forward (and a received message sent again) carries the message's own attachments,
// written to files of their own; a received message's list of files names none here.
TEST_F(ComposeDraftTest, ForwardedAttachmentsAreWrittenToFiles) {
  // This file exists and the received message lists it. If that list were followed, the file would
  // go out with the forward, and the count of two below would fail.
  const std::string local = dir.Write("files/private.txt", "private");
  const int32_t number =
      Store(inbox, "From: a@example.org\nSubject: files\nX-OwlAttach: " + local +
                       "\nMime-Version: 1.0\n"
                       "Content-Type: multipart/mixed; boundary=b\n\n"
                       "--b\nContent-Type: text/plain\n\ntext\n"
                       "--b\nContent-Type: application/octet-stream; name=\"same.bin\"\n"
                       "Content-Transfer-Encoding: base64\n\nb25l\n"
                       "--b\nContent-Type: application/octet-stream; name=\"same.bin\"\n"
                       "Content-Transfer-Encoding: base64\n\ndHdv\n"
                       "--b--\n");
  for (int mode : {composemode::kForward, composemode::kSendAgain}) {
    const TComposeDraft draft = Build(mode, number);
    // The two parts, "one" and "two" once decoded, share a name. They need separate paths, or the
    // second would overwrite the first.
    ASSERT_EQ(draft.attachments.size(), 2u);
    EXPECT_NE(draft.attachments[0], draft.attachments[1]);
    EXPECT_EQ(std::filesystem::path(draft.attachments[0]).filename(), "same.bin");
    // Read takes a path relative to the temporary directory, hence the conversion.
    EXPECT_EQ(dir.Read(std::filesystem::relative(draft.attachments[0], dir.path()).string()),
              "one");
    EXPECT_EQ(dir.Read(std::filesystem::relative(draft.attachments[1], dir.path()).string()),
              "two");
  }
  // A reply leaves the attachments behind.
  EXPECT_TRUE(Build(composemode::kReply, number).attachments.empty());
}

TEST_F(ComposeDraftTest, AMessageThatIsGoneIsReported) {
  EXPECT_THROW(Build(composemode::kReply, 77), Exception);
}

TEST_F(ComposeDraftTest, RecipientChecks) {
  // Puts a nickname into the default book, so that "LaoWang" below resolves through the book,
  // ignoring case, and not through the name list.
  SetAddress(*books.front().book, "laowang", "wang@example.org");
  // An entry may hold several recipients: these three entries hold five. The first two pass. The
  // others fail for a reason each: a name nobody knows, an address with nothing after the at sign,
  // and one with characters outside ASCII. Two faults from the last entry show that checking goes
  // on after the first.
  const std::vector<TRecipientFault> faults = CheckRecipients(
      {"LaoWang, w@example.org", "\xD5\xC5\xC8\xFD", "<x@>, li@\xC0\xFD.cn"}, *manager, books);
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[0].entry, "\xD5\xC5\xC8\xFD");  // 张三
  EXPECT_EQ(faults[0].reason, LoadFormat(text::kErrorNotValidMailAddress, {"\xD5\xC5\xC8\xFD"}));
  EXPECT_EQ(faults[1].reason, LoadFormat(text::kRecipientNotAnAddress, {"<x@>"}));
  EXPECT_EQ(faults[2].reason, LoadFormat(text::kRecipientNotAscii, {"li@\xC0\xFD.cn"}));
}

// Queueing a draft of another mailbox makes a new outbox message; saving keeps it in
// place. Either way the head is dated today without a time, and the windows hear of it.
TEST_F(ComposeDraftTest, StoringQueuesInTheOutboxAndSavesInPlace) {
  const int32_t number = Store(inbox, "From: a@example.org\nSubject: s\n\nold\n");
  TComposeDraft draft = Build(composemode::kEdit, number);
  draft.to = {"li@example.org"};
  draft.bcc = {"hidden@example.org"};
  draft.subject = "\xD6\xF7\xCC\xE2";  // 主题
  draft.body = {"new"};
  draft.priorityIndex = 0;
  draft.label = 4;

  // With false as the second argument the draft is saved where it is; with true, as further down,
  // it is queued in the outbox.
  StoreDraft(draft, false, true, *manager, books);
  EXPECT_EQ(draft.boxPath, inbox);
  EXPECT_EQ(draft.number, number);
  // Replacing a message gives two notes, one for the list and one for windows showing the message.
  ASSERT_EQ(hub.calls.size(), 2u);
  EXPECT_EQ(hub.calls[0].change, TMsgsChange::kChanged);
  EXPECT_EQ(hub.calls[1].note, Note::kRefreshMsg);

  // Emptied so that the count below covers the queueing alone.
  hub.calls.clear();
  StoreDraft(draft, true, false, *manager, books);
  // StoreDraft updates the draft to where the message now is, so storing it again would replace
  // that message instead of adding another.
  EXPECT_EQ(draft.boxPath, outbox);
  EXPECT_NE(draft.number, kNoMessage);
  ASSERT_EQ(hub.calls.size(), 1u);
  EXPECT_EQ(hub.calls[0].change, TMsgsChange::kAdded);
  EXPECT_EQ(hub.calls[0].mailbox, LoadText(text::kOutbox));

  TMailHead head;
  ASSERT_TRUE(TMailBox(outbox).ReadHead(draft.number, head));
  EXPECT_EQ(head.state, sendstate::kQueued);
  // The date is a whole day, which a reply would later show without a time.
  EXPECT_EQ(head.date, std::floor(DayCountNow()));
  // Index 0 of the draft is stored as the low priority, the reverse of the mapping used when a
  // draft is built.
  EXPECT_EQ(head.priority, priority::kLow);
  EXPECT_EQ(head.label, 4);
  EXPECT_EQ(head.address, "li@example.org");
  EXPECT_EQ(head.subject, draft.subject);
  std::unique_ptr<TMsgDecode> decoder = test::StoredDecoder(outbox, draft.number);
  decoder->Decode();
  // Blind recipients stay in the message stored in the outbox; editing it or sending it again
  // relies on finding them there.
  EXPECT_EQ(GetHeaderField(decoder->Headers(), "BCC:"), "hidden@example.org");
  EXPECT_EQ(decoder->Text(), "new\r\n");
}

// The signature goes under the text once: a message edited and stored again, or sent
// again, already carries it.
TEST_F(ComposeDraftTest, TheSignatureIsAddedOnce) {
  // The signature file has to be in place before the first store, which adds it to the text.
  dir.Write("mail/sig", "-- \r\nLi Hua\r\n");
  manager->Setup().Write(setting::kSigType, 1);
  TComposeDraft draft = NewDraft(outbox);
  draft.to = {"li@example.org"};
  draft.body = {"text"};
  StoreDraft(draft, true, true, *manager, books);
  const std::string sent = "text\r\n-- \r\nLi Hua\r\n";
  for (int mode : {composemode::kEdit, composemode::kSendAgain}) {
    TDraftPlace place{outbox, manager->Names(), true, "me@example.test", dir.File("files"), prompt};
    // Both rounds start from the same stored message. The edit replaces it in place, so sending
    // again then reads a message that has been stored twice and would show a signature added
    // twice.
    TComposeDraft again = BuildDraft({mode, outbox, draft.number}, place);
    StoreDraft(again, true, true, *manager, books);
    // After an edit this is the old number, after sending again a new one.
    std::unique_ptr<TMsgDecode> decoder = test::StoredDecoder(outbox, again.number);
    decoder->Decode();
    EXPECT_EQ(decoder->Text(), sent) << mode;
  }
}

TEST_F(ComposeDraftTest, NoRecipientStoresNothing) {
  TComposeDraft draft = NewDraft(outbox);
  draft.subject = "s";
  // A subject isn't enough. The refusal has to come before anything is written: the draft gets no
  // number, the outbox stays empty and no window is told of a change.
  EXPECT_THROW(StoreDraft(draft, true, true, *manager, books), Exception);
  EXPECT_EQ(draft.number, kNoMessage);
  THeadList heads;
  TMailBox(outbox).LoadHeads(heads);
  EXPECT_TRUE(heads.empty());
  EXPECT_TRUE(hub.calls.empty());
}

}  // namespace
}  // namespace kestrel
