#pragma once
// The header fields that every outgoing message carries besides what the user typed:
// its date and a message identifier unique to it.

#include <ctime>
#include <string>
#include <string_view>

namespace kestrel {

// `when` in the date form of Internet mail, in the local time zone:
// "Tue, 22 Dec 2026 09:01:18 +0800". Names are English whatever the locale.
std::string MailDateText(std::time_t when);

// A new "<unique@domain>" identifier; the domain is taken from the address in `fromValue`
// (a From value such as "Wang <w@example.com>") and is the machine's host name when that
// has none that can stand in an identifier.
std::string NewMessageId(std::string_view fromValue);

}  // namespace kestrel
