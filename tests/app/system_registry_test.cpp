// The mailbox registry: paths, names, ubi.inf and the base names of new mailboxes.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/box_registry.h"
#include "settings/setup_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "tests/support/raised_message.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using Note = test::RecordingHub::Note;

using test::RecordingHub;
using test::TempDir;

// Runs the mailbox registry against real files in a temporary directory. The constructor writes a
// settings file that names the mail root and four fixed boxes, so registry calls resolve their
// paths under that root. User mailboxes come either from a ubi.inf written by hand or from NewBox,
// RenameBox and DeleteBox. The tests then look at list entries, paths, files on disk, raised
// messages and the notes counted by the recording hub.
class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() {
    std::filesystem::create_directory(root);
    dir.Write("kestrel.INI",
              "[System]\r\nmailroot=" + root +
                  "\r\ninbox=in\r\noutbox=out\r\ntrashbox=trash\r\naddressbox=address\r\n");
    // Members are built before this body runs, so setup was opened before kestrel.INI was written;
    // without reopening, it would not know the mail root.
    setup.Reopen();
  }
  // Builds a new list on every call, so two calls around a change show the registry's state before
  // and after it.
  std::vector<std::string> Names() const {
    TBoxList list;
    registry.BuildBoxList(list);
    std::vector<std::string> names;
    for (const auto& e : list) names.push_back(e->Name());
    return names;
  }

  // Declaration order matters here: root and setup call dir.File, and registry takes setup and
  // hub, so those must come first. Destruction runs the other way round, with dir last.
  TempDir dir;
  std::string root = dir.File("mail");
  TSetupManager setup{dir.File("kestrel.INI")};
  RecordingHub hub;
  TBoxRegistry registry{setup, hub};
  const std::string inbox{LoadText(text::kInbox)};
  const std::string outbox{LoadText(text::kOutbox)};
  const std::string trash{LoadText(text::kTrashBox)};
};

TEST_F(RegistryTest, FixedMailboxesFirstThenUserMailboxesInFileOrder) {
  EXPECT_EQ(registry.GetBoxPath(boxkind::kInbox), root + "/in");
  EXPECT_EQ(registry.GetBoxPath(boxkind::kAddressBook), root + "/address");
  // The address book has a path but no entry in the list, so three fixed boxes remain while
  // ubi.inf is not written.
  EXPECT_EQ(Names(), (std::vector<std::string>{inbox, outbox, trash}));
  dir.Write("mail/ubi.inf", "[UserBox]\r\nwork=WORKA1\r\nhome=HOMEA1\r\n");
  TBoxList list;
  registry.BuildBoxList(list);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[3]->Name(), "work");
  EXPECT_EQ(list[3]->Kind(), boxkind::kUser);
  // The value in ubi.inf is a base name: it is joined to the mail root without an extension, and
  // .IND or .BOX is added for the files.
  EXPECT_EQ(list[3]->BasePath(), root + "/WORKA1");
  EXPECT_EQ(list[2]->Kind(), boxkind::kTrash);
  // The mailbox object is made on first use, with its files.
  EXPECT_FALSE(std::filesystem::exists(root + "/WORKA1.IND"));
  TMailBox& box = TBoxRegistry::MailboxOf(*list[3]);
  EXPECT_EQ(&box, &list[3]->Mailbox());
  EXPECT_TRUE(std::filesystem::exists(root + "/WORKA1.IND"));
  EXPECT_EQ(registry.BuildTransferMenu(),
            (std::vector<std::string>{inbox, outbox, trash, "work", "home"}));
}

// The rows rewrite the settings and reopen them, then expect the exact message. The last row has
// an existing mail root, so the kind 4 is what fails there.
TEST_F(RegistryTest, PathErrors) {
  struct Row {
    const char* name;
    std::string settings;
    int kind;
    std::string message;
  };
  const Row rows[] = {
      {"empty mail root", "[System]\r\nmailroot=\r\n", 0,
       std::string(LoadText(text::kErrorMailDirectoryNotFound))},
      {"missing mail root", "[System]\r\nmailroot=" + root + "/gone\r\n", 0,
       LoadFormat(text::kErrorDirectoryNotFound, {root + "/gone"})},
      {"bad kind", "[System]\r\nmailroot=" + root + "\r\n", 4,
       std::string(LoadText(text::kErrorInternal))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dir.Write("kestrel.INI", row.settings);
    setup.Reopen();
    try {
      registry.GetBoxPath(row.kind);
      // Reached when nothing was thrown; without it such a row would pass unnoticed. FAIL also
      // leaves the test, so later rows do not run.
      FAIL();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), row.message);
    }
  }
}

TEST_F(RegistryTest, NamesAndPathsIgnoreCaseSystemNamesDoNot) {
  dir.Write("mail/ubi.inf", "[UserBox]\r\nWork=WORKA1\r\n");
  EXPECT_EQ(registry.PathOfName("work"), root + "/WORKA1");
  EXPECT_EQ(registry.PathOfName(trash), root + "/trash");
  // An unknown name gives an empty path, not an exception.
  EXPECT_EQ(registry.PathOfName("nothing"), "");
  // The path is matched without regard to case, but the name comes back as ubi.inf spells it.
  EXPECT_EQ(registry.NameOfPath(root + "/worka1"), "Work");
  EXPECT_TRUE(registry.BoxExists("WORK"));
  EXPECT_FALSE(registry.BoxExists("play"));
  EXPECT_TRUE(TBoxRegistry::IsSystemBox(inbox));
  EXPECT_FALSE(TBoxRegistry::IsSystemBox("Work"));
  EXPECT_FALSE(TBoxRegistry::IsSystemBox(""));
}

// A base name is up to five Latin letters of the mailbox name in upper case, filled up with A to
// five, then the first free number: "work" gives WORK, then WORKA, then WORKA1. The rows share one
// mail root, so their order matters: "Work2" gets WORKA2 because the first row took WORKA1.
TEST_F(RegistryTest, BaseNames) {
  struct Row {
    const char* name;
    const char* boxName;
    const char* base;
  };
  const Row rows[] = {
      {"letters only, upper case", "work", "WORKA1"},
      {"digits are no letters", "Work2", "WORKA2"},  // WORKA1.IND exists by now
      {"five letters at most", "Correspondence", "CORRE1"},
      {"no Latin letters", "\xD6\xD0\xCE\xC4", "AAAAA1"},
      {"a trail byte that looks like a letter", "\x81\x41\x81\x42x", "XAAAA1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(registry.NewBox(row.boxName), row.base);
  }
  EXPECT_TRUE(std::filesystem::exists(root + "/WORKA2.BOX"));
  // WORKA1.IND and WORKA2.IND exist by now, so the next free number is 3.
  EXPECT_EQ(TBoxRegistry::MakeBaseName(root + "/", "work", ".IND"), "WORKA3");
  // The mailbox name itself is kept byte for byte, although just its "x" went into the base name.
  EXPECT_EQ(Names().back(), "\x81\x41\x81\x42x");
  // All 999 numbers in use: no name, rather than a second mailbox on the same files.
  for (int n = 1; n <= 999; ++n) dir.Write("mail/FULLA" + std::to_string(n) + ".IND", "");
  EXPECT_THROW(TBoxRegistry::MakeBaseName(root + "/", "full", ".IND"), EFileException);
}

TEST_F(RegistryTest, NewRenameDeleteKeepOrderAndNotify) {
  registry.NewBox("alpha");
  EXPECT_EQ(hub.Count(Note::kTransferMenuChanged), 1u);
  EXPECT_EQ(hub.Count(Note::kBoxListChanged), 1u);
  registry.NewBox("beta");
  registry.NewBox("gamma");
  registry.RenameBox("beta", "Bravo");
  EXPECT_EQ(Names(), (std::vector<std::string>{inbox, outbox, trash, "alpha", "Bravo", "gamma"}));
  // Renaming changes the name and leaves the files alone: the base BETAA1 still comes from "beta".
  EXPECT_EQ(registry.PathOfName("bravo"), root + "/BETAA1");

  registry.DeleteBox("alpha");
  EXPECT_EQ(Names(), (std::vector<std::string>{inbox, outbox, trash, "Bravo", "gamma"}));
  EXPECT_FALSE(std::filesystem::exists(root + "/ALPHA1.IND"));
  EXPECT_FALSE(std::filesystem::exists(root + "/ALPHA1.BOX"));
  EXPECT_TRUE(std::filesystem::exists(root + "/GAMMA1.BOX"));
  // Exact names only: a name in other letter case deletes nothing.
  registry.DeleteBox("GAMMA");
  EXPECT_EQ(Names().size(), 5u);
  // Three NewBox calls, one RenameBox and two DeleteBox calls make six, so the DeleteBox that
  // matched nothing is counted as well.
  EXPECT_EQ(hub.Count(Note::kBoxListChanged), 6u);
}

// The mailbox window names its selection; the registry answers with a fresh entry of that
// exact name, and with none once the mailbox is gone.
TEST_F(RegistryTest, TheCurrentBoxIsTheEntryTheMailboxWindowNames) {
  EXPECT_EQ(registry.CurrentBox(), nullptr);  // no mailbox window
  registry.NewBox("work");
  // The digit does not count as a letter, so this box gets WORKA2, and the base path checked below
  // tells the two apart.
  registry.NewBox("Work2");
  hub.currentBox = "work";
  std::unique_ptr<TBoxObject> current = registry.CurrentBox();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->Kind(), boxkind::kUser);
  EXPECT_EQ(current->BasePath(), root + "/WORKA1");
  hub.currentBox = trash;
  EXPECT_EQ(registry.CurrentBox()->Kind(), boxkind::kTrash);
  // Unlike PathOfName, the lookup of the current box is exact: "WORK" does not find "work".
  hub.currentBox = "WORK";
  EXPECT_EQ(registry.CurrentBox(), nullptr);
  registry.DeleteBox("work");
  hub.currentBox = "work";
  EXPECT_EQ(registry.CurrentBox(), nullptr);
}

// Names that ubi.inf could not give back are refused with the reason, and nothing is made.
TEST_F(RegistryTest, NamesUbiInfCannotHoldAreRefused) {
  registry.NewBox("gamma");
  const struct {
    const char* name;
    std::string reason;
  } rows[] = {
      {"a=b", LoadFormat(text::kErrorMailboxNameLineEnd, {"a=b"})},
      {";notes", LoadFormat(text::kErrorMailboxNameBracket, {";notes"})},
      {"[x]", LoadFormat(text::kErrorMailboxNameBracket, {"[x]"})},
      {" padded", LoadFormat(text::kErrorMailboxNameBlank, {" padded"})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(test::RaisedMessage([&] { registry.NewBox(row.name); }), row.reason);
    // Renaming has to refuse the same names as creating, with the same reason, or a bad name could
    // still get into ubi.inf that way.
    EXPECT_EQ(test::RaisedMessage([&] { registry.RenameBox("gamma", row.name); }), row.reason);
  }
  EXPECT_EQ(Names().back(), "gamma");
  // Three fixed boxes and "gamma": the refused calls added nothing.
  EXPECT_EQ(Names().size(), 4u);
  // A name that merely holds ";" is kept and read back.
  registry.RenameBox("gamma", "a;b");
  EXPECT_EQ(Names().back(), "a;b");
}

TEST_F(RegistryTest, DeletingAnEncryptedMailboxRemovesItsEncipheredFile) {
  registry.NewBox("secret");
  // Puts the mailbox into its encrypted state by hand: the .BO~ file is there, the .BOX file is
  // gone and the index stays. The base SECRE1 is the first five letters of "secret" and the number
  // 1.
  dir.Write("mail/SECRE1.BO~", "ENC enciphered texts");
  std::filesystem::remove(root + "/SECRE1.BOX");
  registry.DeleteBox("secret");
  for (const char* extension : {".IND", ".BOX", ".BO~"})
    EXPECT_FALSE(std::filesystem::exists(root + "/SECRE1" + extension)) << extension;
}

TEST_F(RegistryTest, MissingUserBoxFilesAreMadeOnFirstUse) {
  dir.Write("mail/ubi.inf", "[UserBox]\r\nlost=LOSTA1\r\n");
  TBoxList list;
  registry.BuildBoxList(list);
  THeadList heads;
  list.back()->Mailbox().LoadHeads(heads);
  EXPECT_TRUE(heads.empty());
  // An index without messages is 64 bytes long, so the file was created with its header and not
  // left empty.
  EXPECT_EQ(dir.Read("mail/LOSTA1.IND").size(), 64u);
}

}  // namespace
}  // namespace kestrel
