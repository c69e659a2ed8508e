/*
 * Turns the store's measuring, checking and compressing of mailboxes into display texts and
 * progress calls. The functions keep no state between calls, and what the store raises passes
 * through them to the caller.
 */
#include "app/mailbox_maintenance.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "addressbook/address_books.h"
#include "app/box_registry.h"
#include "message/date_text.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "store/maintenance.h"

namespace kestrel {

std::string KilobyteText(int64_t bytes) {
  char text[32];
  // The cast keeps the fraction that whole division would drop: 100 bytes give "0.1K", not "0.0K".
  // Even the extreme int64_t values need at most 20 characters, so the buffer holds them.
  std::snprintf(text, sizeof text, "%.1fK", static_cast<double>(bytes) / 1024);
  return text;
}

TMailboxProperties MailboxProperties(TBoxObject& box) {
  TMailBox& mailbox = box.Mailbox();
  const TBoxStatistics statistics = Statistics(mailbox);
  TMailboxProperties properties;
  properties.name = box.Name();
  properties.created = DateText(mailbox.ReadHeader().CreationTime(), TDateForm::kSecond);
  properties.count = statistics.count;
  properties.size = KilobyteText(statistics.boxSize);
  properties.waste = KilobyteText(statistics.waste);
  return properties;
}

void CompressMailbox(TBoxObject& box, TPump& pump) { Compress(box.Mailbox(), pump); }

TCheckResult CheckMailbox(TBoxObject& box) {
  TCheckResult result;
  result.badRecords = CheckIndex(box.Mailbox());
  if (result.badRecords == 0) {
    result.text = LoadText(text::kResultNoErrors);
  } else {
    const std::string count = std::to_string(result.badRecords);
    result.text = LoadFormat(text::kResultIndexErrors, {std::string_view(count)});
  }
  return result;
}

void CompressAllBoxes(const TBoxRegistry& registry, const std::string& bookDirectory, TPump& pump,
                      const std::function<void(bool busy)>& busy,
                      const TCompressProgress& progress) {
  // `names` runs parallel to `boxes` followed by `books`, since the pair index from CompressAll
  // looks up a name here. With three mailboxes and two address books, pair 3 is names[3], the
  // first book.
  std::vector<std::string> names, boxes, books;
  TBoxList list;
  registry.BuildBoxList(list);
  for (const auto& entry : list) {
    names.push_back(entry->Name());
    boxes.push_back(entry->BasePath());
  }
  for (TBookPlace& place : ListBooks(registry.GetBoxPath(boxkind::kAddressBook), bookDirectory)) {
    names.push_back(std::move(place.name));
    books.push_back(std::move(place.basePath));
  }
  CompressAll(boxes, books, pump, busy, [&](size_t pair) {
    // The progress function may be empty; the names are then not used.
    if (progress) progress(names[pair], pair, names.size());
  });
}

}  // namespace kestrel
