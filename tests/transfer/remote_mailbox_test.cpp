// The remote mailbox's rules: first marks from the identifier file, marking a selection
// that reaches a message without an identifier, the checks before carrying marks out, and
// the list after.

#include <gtest/gtest.h>

#include "transfer/pop3_message.h"
#include "transfer/remote_mailbox.h"

namespace kestrel {
namespace {

// Tests the mark list in memory, with no session or files: a listing begins with the identifiers
// already known, headers are added one by one, and marks are then set, checked and cleaned up.
// This helper stands in for the session by building a message with just the fields a header entry
// needs, always for server 0. BeginListing must come before the headers, since it supplies the
// known identifiers and empties the list.
void AddListed(TRemoteMailbox& remote, std::string uidl, std::string subject = "s") {
  TMailMessage message(std::make_unique<TMessageBody>(0));
  message.From = "=?GB2312?B?1cXI/Q==?= <zhang@example.test>";
  message.Subject = std::move(subject);
  message.Size = 1234;
  message.Uidl = std::move(uidl);
  remote.AddHeader(0, message);
}

// The tests compare raw values: 0 is fetched, 1 fetch and keep, 2 fetch and delete, 3 delete only.
std::vector<uint8_t> Marks(TRemoteMailbox& remote) {
  std::vector<uint8_t> marks;
  for (const TMsgHeader& header : remote.MarkList(0)) marks.push_back(header.Mark);
  return marks;
}

TEST(RemoteMailboxTest, KnownIdentifiersListAsFetchedAndNewOnesAsFetchAndDelete) {
  TRemoteMailbox remote;
  remote.AddServer("default", "uidl");
  remote.BeginListing(0, {"AAA", "bbb"});
  AddListed(remote, "AAA");
  AddListed(remote, "aaa");  // another message: identifiers are case-sensitive
  AddListed(remote, "ccc");
  AddListed(remote, "bbb");
  EXPECT_EQ(Marks(remote), (std::vector<uint8_t>{0, 2, 2, 0}));
  EXPECT_EQ(remote.MarkList(0)[0].Size, 1234);
  // The encoded name is unpacked to its GB2312 bytes and not converted to UTF-8.
  EXPECT_EQ(remote.MarkList(0)[0].From, "\xD5\xC5\xC8\xFD <zhang@example.test>");

  remote.BeginListing(0, {});
  EXPECT_TRUE(remote.MarkList(0).empty()) << "a new listing starts empty";
}

TEST(RemoteMailboxTest, MarkingStopsAtTheFirstMessageWithoutAnIdentifier) {
  TRemoteMailbox remote;
  remote.AddServer("default", "uidl");
  remote.BeginListing(0, {});
  AddListed(remote, "one");
  AddListed(remote, "");
  AddListed(remote, "three");
  // Marks are set in the order of the selection and not rolled back: index 0 is changed, index 1
  // stops the loop, and index 2 keeps its 2 although it has an identifier.
  EXPECT_EQ(remote.Mark(0, {0, 1, 2}, remotemark::kDeleteOnly),
            TRemoteMailbox::TMarkResult::kNoUidl);
  EXPECT_EQ(Marks(remote), (std::vector<uint8_t>{3, 2, 2}));
  EXPECT_EQ(remote.Mark(0, {2}, remotemark::kFetchKeep), TRemoteMailbox::TMarkResult::kMarked);
  EXPECT_EQ(Marks(remote), (std::vector<uint8_t>{3, 2, 1}));
}

TEST(RemoteMailboxTest, ExecuteNeedsAListingWithIdentifiers) {
  TRemoteMailbox remote;
  remote.AddServer("first", "uidl");
  remote.AddServer("second", "1.uid");
  EXPECT_EQ(remote.CheckExecute(0), TRemoteMailbox::TExecuteCheck::kNothingListed);
  remote.BeginListing(0, {});
  AddListed(remote, "");
  EXPECT_EQ(remote.CheckExecute(0), TRemoteMailbox::TExecuteCheck::kUnsupported);
  // Starting again drops the entry without an identifier, which would otherwise still be in the
  // list.
  remote.BeginListing(0, {});
  AddListed(remote, "one");
  EXPECT_EQ(remote.CheckExecute(0), TRemoteMailbox::TExecuteCheck::kReady);
}

TEST(RemoteMailboxTest, AfterExecutionOnlyTheEntriesGoneFromTheServerAreDropped) {
  TRemoteMailbox remote;
  remote.AddServer("default", "uidl");
  remote.BeginListing(0, {"kept-known"});
  AddListed(remote, "kept-known", "a");
  AddListed(remote, "fetch-delete", "b");
  AddListed(remote, "fetch-keep", "c");
  AddListed(remote, "delete-only", "d");
  remote.Mark(0, {2}, remotemark::kFetchKeep);
  remote.Mark(0, {3}, remotemark::kDeleteOnly);
  // The session failed after deleting "b": "d" is still on the server, still marked.
  remote.MarkList(0)[1].Gone = true;
  // Removal goes by the Gone flag and not by the mark, so "d" stays although it is marked for
  // deletion. With "b" out, "c" and "d" move up to positions 1 and 2.
  remote.RemoveDeleted(0);
  ASSERT_EQ(remote.MarkList(0).size(), 3u);
  EXPECT_EQ(remote.MarkList(0)[0].Subject, "a");
  EXPECT_EQ(remote.MarkList(0)[1].Subject, "c");
  EXPECT_EQ(remote.MarkList(0)[1].Mark, remotemark::kFetchKeep);
  EXPECT_EQ(remote.MarkList(0)[2].Mark, remotemark::kDeleteOnly);
}

}  // namespace
}  // namespace kestrel
