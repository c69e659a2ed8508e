/*
 * Turns mailbox arguments into registry entries and carries signals into running work. An argument
 * goes through BoxName to the registry in Box, which reports an unknown name itself, so callers
 * only test the result. Signals set one process-wide flag, which TInterruptPump acts on when Pump
 * is called.
 */
#include "cli/command_core.h"

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/keyring_password_store.h"

namespace kestrel::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

}  // namespace

// The context is kept by reference and must outlive this object; hub_ is declared ahead of
// manager_, so it is constructed before the manager receives it.
TCore::TCore(TContext& context)
    : context_(context), manager_(context.location.filePath, hub_, context.prompt) {}

TCore::~TCore() = default;

TPasswordStore& TCore::Passwords() {
  if (!passwords_) {
    passwords_ = std::make_unique<TSettingsPasswordStore>(
        manager_.Setup(), context_.location.directory, TKeyring::Connect());
  }
  return *passwords_;
}

void TCore::Error(std::string_view text) { Prompt().Ask(text, TMsgKind::kError, msgbtn::kOK); }

std::string TCore::BoxName(const std::string& argument) const {
  if (argument == "inbox") return std::string(LoadText(text::kInbox));
  if (argument == "outbox") return std::string(LoadText(text::kOutbox));
  if (argument == "trash") return std::string(LoadText(text::kTrashBox));
  return Terminal().In(argument);
}

std::unique_ptr<TBoxObject> TCore::Box(const std::string& argument) {
  const std::string name = BoxName(argument);
  std::unique_ptr<TBoxObject> box = manager_.Registry().FindBox(name);
  if (!box) Error(LoadFormat(text::kErrorNoSuchMailbox, {name}));
  return box;
}

std::optional<std::string> TCore::BoxPath(const std::string& argument) {
  const std::unique_ptr<TBoxObject> box = Box(argument);
  if (!box) return std::nullopt;
  return box->BasePath();
}

TInterruptPump::TInterruptPump() {
  // Cleared before the handlers are installed, so a signal that arrives right after is not wiped
  // out.
  interrupted = 0;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

TInterruptPump::~TInterruptPump() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

void TInterruptPump::Pump() {
  // Nothing here resets the flag, so after one signal later Pump calls run onInterrupt again.
  if (interrupted && onInterrupt) onInterrupt();
}

bool TInterruptPump::Interrupted() const { return interrupted != 0; }

}  // namespace kestrel::cli
