#pragma once
// Addresses of outgoing mail, read and written by the rules of Internet mail: an address
// list is split at the commas that stand outside quoted names, comments and angle
// brackets, so "Wang, Wu" <w@x> stays one address; a display name that holds a special
// character is written quoted, an 8-bit one as encoded words, and an address without a
// name is written bare. The encoder writes From, To, CC and BCC with these helpers, and the
// SMTP client reads its envelope back with the same ones.

#include <string>
#include <string_view>
#include <vector>

#include "message/header_words.h"

namespace kestrel {

struct TMailAddress {
  std::string name;     // the display name in the system set, decoded; empty when none
  std::string address;  // the bare address, without angle brackets
};

// The items of an address list, split at commas outside quoted strings, comments and
// angle brackets, each trimmed; empty items are left out.
std::vector<std::string> SplitAddressItems(std::string_view text);

// One item: `Name <a@b>`, `"Wang, Wu" <a@b>`, `=?GB2312?Q?...?= <a@b>`, `<a@b>`, `a@b`,
// or `a@b (Name)` (a comment is the name of a bare address). The name is unquoted and its
// encoded words are decoded; the address loses its comments and blanks.
TMailAddress ParseAddressItem(std::string_view item);

// Every address of a field's value; group names ("Friends: a@b, c@d;") are dropped and
// their members kept. Items without an address are left out.
std::vector<TMailAddress> ParseAddressField(std::string_view value);

// True when `address` is a mailbox that SMTP can carry: a local part (a dot-atom or a
// quoted string), one "@" and a domain (dot-separated labels of letters, digits and
// hyphens, or an address literal in brackets), all in ASCII.
bool IsMailboxAddress(std::string_view address);

// The item as written in an outgoing header: the bare address when there is no name;
// otherwise the name (as it is, quoted when it holds a special character, or as encoded
// words of `set` when it holds an 8-bit byte), a space and the address in angle brackets.
std::string FormatAddress(const TMailAddress& mailbox, TOutgoingSet set);

}  // namespace kestrel
