/*
 * Turns facts about the active window, the current mailbox and the chosen sort item into menu
 * states and a sort key, using nothing but the arguments.
 */
#include "app/main_menu_rules.h"

#include "app/box_registry.h"
#include "store/mail_head.h"

namespace kestrel {

TFileMenuRule FileMenuRule(const TActiveWindow& active) {
  TFileMenuRule rule;
  // The flags start as false, so without a child window all three items stay disabled.
  if (!active.exists) return rule;
  rule.open = active.hasSelection && active.isMailboxWindow;
  rule.saveAs = active.hasSelection && !active.isComposeWindow;
  rule.find = active.isMailboxWindow;
  return rule;
}

TBoxMenuRule BoxMenuRule(uint8_t boxKind, bool encrypted) {
  const bool user = boxKind == boxkind::kUser;
  TBoxMenuRule rule;
  rule.rename = user && !encrypted;
  rule.remove = user && !encrypted;
  // Stays enabled for an encrypted user mailbox, because the same item then serves to decrypt it.
  rule.encrypt = user;
  rule.decrypts = encrypted;
  rule.compressOne = !encrypted;
  rule.properties = !encrypted;
  return rule;
}

int SortKeyOf(TSortItem item) {
  switch (item) {
    case TSortItem::kPriority: return sortkey::kPriority;
    case TSortItem::kAddress: return sortkey::kAddress;
    case TSortItem::kSubject: return sortkey::kSubject;
    case TSortItem::kDate: return sortkey::kDate;
    case TSortItem::kSize: return sortkey::kSize;
    case TSortItem::kNone: break;
  }
  return sortkey::kNone;
}

}  // namespace kestrel
