#pragma once
// What every command works on: the terminal, the prompt, the settings' place, and the
// core objects, made when the command starts and gone (settings written back) before the
// exit code is settled.

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/system_manager.h"
#include "cli/console.h"
#include "settings/password_store.h"
#include "settings/pump.h"
#include "settings/startup.h"
#include "settings/window_hub.h"

namespace kestrel::cli {

struct TContext {
  const TTerminal& terminal;
  TConsolePrompt& prompt;
  TSettingsLocation location;
};

class TCore {
 public:
  explicit TCore(TContext& context);
  ~TCore();

  const TTerminal& Terminal() const { return context_.terminal; }
  const TSettingsLocation& Location() const { return context_.location; }
  TConsolePrompt& Prompt() { return context_.prompt; }
  TSystemManager& Manager() { return manager_; }
  // The stored passwords; the keyring is asked for on first use only.
  TPasswordStore& Passwords();
  // Reports an error through the prompt.
  void Error(std::string_view text);
  // The mailbox an argument names ("inbox", "outbox", "trash", or a mailbox's name in the
  // terminal's set), in the system set.
  std::string BoxName(const std::string& argument) const;
  // Its registry entry; nullptr, after an error, for a name no mailbox has.
  std::unique_ptr<TBoxObject> Box(const std::string& argument);
  // Its base path; nullopt, after an error, for a name no mailbox has.
  std::optional<std::string> BoxPath(const std::string& argument);

 private:
  TContext& context_;
  TNullWindowHub hub_;
  TSystemManager manager_;
  std::unique_ptr<TSettingsPasswordStore> passwords_;
};

// Ctrl-C (and SIGTERM) cancels the work under way, as the Cancel button does.
class TInterruptPump final : public TPump {
 public:
  TInterruptPump();
  ~TInterruptPump() override;
  void Pump() override;
  bool Interrupted() const;
  std::function<void()> onInterrupt;
};

}  // namespace kestrel::cli
