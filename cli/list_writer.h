#pragma once
// The rows of the list command, formatted on a few threads and written in order: making
// the rows is most of a long listing's time, and each row depends on its head alone.

#include <cstdio>

#include "cli/console.h"
#include "store/mail_head.h"

namespace kestrel::cli {

// Writes AppendListRow(head, terminal) of every head, in list order, to `stream`, in
// pieces of about TBatchOutput::kBatchBytes. A list of a thousand heads or fewer is made
// on the calling thread alone.
void WriteListRows(const THeadList& heads, const TTerminal& terminal, std::FILE* stream);

}  // namespace kestrel::cli
