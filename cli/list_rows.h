#pragma once
// The rows of the list command, built straight into one output buffer: a mailbox of
// 100,000 messages lists in about the time it takes to read its index.

#include <string>

#include "cli/console.h"
#include "store/mail_head.h"

namespace kestrel::cli {

// The date as DateText writes it in TDateForm::kMinute ("-" for none).
void AppendListDate(std::string& out, double date);
// number TAB date TAB flags TAB sender TAB subject LF; the sender and the subject with
// their control characters shown (AppendMailText).
void AppendListRow(std::string& out, const TMailHead& head);
// The same as the terminal shows it (TTerminal::AppendMailText of the texts).
void AppendListRow(std::string& out, const TMailHead& head, const TTerminal& terminal);

}  // namespace kestrel::cli
