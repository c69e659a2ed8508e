#pragma once
// The program's message box, as the core sees it. Operations that must ask or warn the
// user in the middle of their work (a warning during a transfer, "Continue?" on a negative
// SMTP reply, the start-up errors) call Ask; the windows implement it with a real dialog
// and tests with a scripted double.

#include <string_view>

namespace kestrel {

enum class TMsgKind { kWarning = 0, kError = 1, kInformation = 2, kConfirmation = 3, kPlain = 4 };

// Button sets: one bit per button, laid out left to right in this order.
namespace msgbtn {
inline constexpr unsigned kYes = 1u << 0;
inline constexpr unsigned kNo = 1u << 1;
inline constexpr unsigned kOK = 1u << 2;
inline constexpr unsigned kCancel = 1u << 3;
inline constexpr unsigned kAbort = 1u << 4;
inline constexpr unsigned kRetry = 1u << 5;
inline constexpr unsigned kIgnore = 1u << 6;
inline constexpr unsigned kAll = 1u << 7;
inline constexpr unsigned kHelp = 1u << 8;
inline constexpr unsigned kYesNo = kYes | kNo;
inline constexpr unsigned kYesNoCancel = kYes | kNo | kCancel;
// Not a button: No takes Enter and the focus in place of Yes, for a question whose safe
// answer is no.
inline constexpr unsigned kNoIsDefault = 1u << 9;
}  // namespace msgbtn

// What Ask returns: the pressed button's result. A box closed otherwise answers kCancel.
namespace msgresult {
inline constexpr int kOK = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
inline constexpr int kAll = 8;
}  // namespace msgresult

class TPrompt {
 public:
  virtual ~TPrompt() = default;
  // Shows `text` (system character set) as a box of `kind` with the `buttons` set and
  // returns the pressed button's result.
  virtual int Ask(std::string_view text, TMsgKind kind, unsigned buttons) = 0;
  // Whether a question reaches someone who can answer it. A command line without a
  // terminal cannot: there the core asks no question and takes the safe way itself.
  virtual bool CanAsk() const { return true; }
};

}  // namespace kestrel
