#pragma once
// A mail directory with the system manager over it, its default address book and an
// address-book directory for further books, and helpers to fill and read books.

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/address_entries.h"
#include "app/box_registry.h"
#include "app/system_manager.h"
#include "tests/support/scripted_seams.h"
#include "tests/support/temp_dir.h"
#include "ui/addressbook/address_books.h"
#include "ui/shared/ui_window_hub.h"
#include "tests/ui/support/driving.h"

namespace kestrel::ui::test {

class AddressBookTest : public ::testing::Test {
 protected:
  AddressBookTest() {
    std::filesystem::create_directory(dir.File("Address"));
    dir.WriteMailSettings();
    Restart();
  }
  // A new run: the manager goes (writing its cached settings back) and comes again.
  void Restart() {
    manager.reset();
    manager = std::make_unique<TSystemManager>(dir.File("kestrel.INI"), hub, prompt);
  }
  TAddressBooks Books() const { return {*manager, dir.File("Address")}; }
  std::string DefaultBase() const { return manager->Registry().GetBoxPath(boxkind::kAddressBook); }
  static void Add(const std::string& base, const std::string& nickname,
                  const std::string& address) {
    TAddressBox book(base);
    TAddressNote note;
    note.head.Nickname = nickname;
    note.head.Address = address;
    AddNote(book, note);
  }
  static std::vector<TAddressHead> Heads(const std::string& base) {
    TAddressBox book(base);
    std::vector<TAddressHead> heads;
    LoadEntryHeads(book, heads);
    return heads;
  }

  kestrel::test::TempDir dir;
  TUiWindowHub hub;
  kestrel::test::ScriptedPrompt prompt;
  std::unique_ptr<TSystemManager> manager;
};

using kestrel::test::OnModal;
using kestrel::test::Type;

}  // namespace kestrel::ui::test
