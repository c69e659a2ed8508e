/*
 * Yields the address books a window can offer: the default book alone when no directory is set,
 * otherwise what ListBooks makes of both paths.
 */
#include "ui/addressbook/address_books.h"

#include "app/box_registry.h"
#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel::ui {

std::vector<TBookPlace> TAddressBooks::List() const {
  const std::string defaultBase = manager.Registry().GetBoxPath(boxkind::kAddressBook);
  if (directory.empty()) {
    return {{std::string(LoadText(text::kListEntryDefaultAddressBook)), defaultBase}};
  }
  return ListBooks(defaultBase, directory);
}

}  // namespace kestrel::ui
