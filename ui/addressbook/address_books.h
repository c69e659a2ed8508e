#pragma once
// Where a window finds the address books: the system manager's default book and the
// address-book directory of the settings location (which only the frame knows; an empty
// directory stands for "the default book alone").

#include <string>
#include <vector>

#include "addressbook/address_books.h"

namespace kestrel {
class TSystemManager;
}

namespace kestrel::ui {

struct TAddressBooks {
  TSystemManager& manager;
  std::string directory;

  // The default book, then the further books (ListBooks).
  std::vector<TBookPlace> List() const;
};

}  // namespace kestrel::ui
