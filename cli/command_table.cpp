/*
 * Holds the one table that both the lookup and the usage text read, so a new row serves both.
 * FindCommand picks a row by name and operand count. UsageText walks the rows in table order,
 * which is thus the order shown.
 */
#include "cli/commands.h"

#include <array>

#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel::cli {
namespace {

constexpr std::array kCommands{
    TCommand{"receive", "", 0, 0, Receive},
    TCommand{"send", "", 0, 0, Send},
    TCommand{"list", "MAILBOX", 1, 1, List},
    TCommand{"search", "MAILBOX TEXT", 2, 2, Search},
    TCommand{"show", "MAILBOX NUMBER", 2, 2, Show},
    TCommand{"compose", "[-t TO] [-c CC] [-b BCC] [-s SUBJECT] [FILE ...] < BODY", 0, 1000,
             Compose},
    TCommand{"compress", "MAILBOX", 1, 1, Compress},
    TCommand{"check", "MAILBOX", 1, 1, Check},
    TCommand{"encrypt", "MAILBOX", 1, 1, Encrypt},
    TCommand{"decrypt", "MAILBOX", 1, 1, Decrypt},
    TCommand{"export", "MAILBOX FILE", 2, 2, Export},
    TCommand{"import", "FILE", 1, 1, Import},
    TCommand{"password", "[ACCOUNT]", 0, 1, StorePassword},
    TCommand{"forget-password", "[ACCOUNT]", 0, 1, ForgetPassword},
};

}  // namespace

const TCommand* FindCommand(std::string_view name, size_t operandCount) {
  for (const TCommand& command : kCommands) {
    // A known name with a wrong operand count is treated like an unknown one: "show" with one
    // operand matches no row, as it needs exactly two.
    if (command.name == name && operandCount >= command.minOperands &&
        operandCount <= command.maxOperands) {
      return &command;
    }
  }
  return nullptr;
}

std::string UsageText() {
  std::string text;
  for (const TCommand& command : kCommands) {
    // Only the first row finds the text empty; the seven spaces on later rows match the width of
    // "usage: ".
    text += text.empty() ? "usage: kestrel-cli [-d DIR] " : "       kestrel-cli [-d DIR] ";
    text += command.name;
    if (!command.operands.empty()) {
      text += ' ';
      text += command.operands;
    }
    text += "\n";
  }
  text += "       kestrel-cli --version\n";
  text += std::string(LoadText(text::kUsageOperands)) + "\n";
  return text;
}

}  // namespace kestrel::cli
