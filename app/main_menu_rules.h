#pragma once
// The main window's enabling rules and sort-menu arithmetic, decided here so that the
// window only gathers the facts (which child is active, whether messages are selected,
// the current mailbox) and applies the answer.

#include <cstdint>

namespace kestrel {

// The active child as the rules see it.
struct TActiveWindow {
  bool exists = false;
  bool isMailboxWindow = false;
  bool isComposeWindow = false;
  bool hasSelection = false;  // the child answered "messages selected"
};

struct TFileMenuRule {
  bool open = false;    // selected messages in the mailbox window
  bool saveAs = false;  // selected messages, not in a compose window
  bool find = false;    // the mailbox window is active
};
TFileMenuRule FileMenuRule(const TActiveWindow& active);

// The mailbox menu for the current mailbox. The fixed mailboxes are never renamed,
// deleted or encrypted; an encrypted one can only be decrypted.
struct TBoxMenuRule {
  bool rename = false;
  bool remove = false;
  bool encrypt = false;   // the encrypt item is enabled
  bool decrypts = false;  // it reads "decrypt" (text::kMenuDecrypt) and its tag is 1
  bool compressOne = false;
  bool properties = false;
};
TBoxMenuRule BoxMenuRule(uint8_t boxKind, bool encrypted);

// The sort items of the edit menu, in menu order after "(none)" and "ascending".
enum class TSortItem : uint8_t { kNone, kPriority, kAddress, kSubject, kDate, kSize };
// The header list's sort key for a checked item.
int SortKeyOf(TSortItem item);

}  // namespace kestrel
