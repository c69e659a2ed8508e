#include "transfer/remote_mailbox_run.h"

#include "app/system_manager.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "settings/prompt.h"
#include "settings/root_files.h"

namespace kestrel {

TRemoteMailboxRun::TRemoteMailboxRun(TReceiveRun& run, TRemoteMailbox& remote)
    : run_(run),
      remote_(remote),
      connections_(BuildRunList(run.Manager().Setup(), run.PasswordStore())) {
  for (const TOneConnection& connection : connections_) {
    remote_.AddServer(connection.Name, connection.UidlFile);
  }
}

bool TRemoteMailboxRun::Refused(size_t server, TRemoteCommand command,
                                const TOneConnection& connection) {
  TPrompt& prompt = run_.Manager().Prompt();
  if (command == TRemoteCommand::kExecute) {
    switch (remote_.CheckExecute(server)) {
      case TRemoteMailbox::TExecuteCheck::kNothingListed: return true;
      case TRemoteMailbox::TExecuteCheck::kUnsupported:
        prompt.Ask(LoadText(text::kErrorServerDoesNotSupportOperation), TMsgKind::kInformation,
                   msgbtn::kOK);
        return true;
      case TRemoteMailbox::TExecuteCheck::kReady: break;
    }
  }
  if (connection.POP3Server.empty() || connection.Account.empty()) {
    prompt.Ask(LoadText(text::kErrorSetUpServerInformationFirst), TMsgKind::kInformation,
               msgbtn::kOK);
    return true;
  }
  return false;
}

int TRemoteMailboxRun::Run(size_t server, TRemoteCommand command, const TReceiveRunner& runner) {
  if (server >= connections_.size()) return 0;
  std::vector<TOneConnection> list{connections_[server]};
  list.front().Enabled = true;
  if (Refused(server, command, list.front())) return 0;

  TReceiveRequest request;
  request.connections = &list;
  if (command == TRemoteCommand::kListHeaders) {
    remote_.BeginListing(server, LoadRootList(run_.Manager().Setup(), list.front().UidlFile));
    if (OnListChanged) OnListChanged(server);
    request.headersOnly = true;
    request.handler = [this, server](TPOP3&, TMailMessage& message, const TOneConnection&) {
      remote_.AddHeader(server, message);
      if (OnListChanged) OnListChanged(server);
    };
  } else {
    request.markLists = {&remote_.MarkList(server)};
  }
  TCheckState& state = run_.Manager().CheckState();
  struct TReceiving {
    TCheckState& state;
    explicit TReceiving(TCheckState& s) : state(s) { state.receiving = true; }
    ~TReceiving() { state.receiving = false; }
  } receiving(state);
  int total = 0;
  try {
    total = runner(request);
  } catch (...) {
    DropGone(server);
    throw;
  }
  DropGone(server);
  if (total > 0) Announce(command, total);
  return total;
}

void TRemoteMailboxRun::DropGone(size_t server) {
  remote_.RemoveDeleted(server);
  if (OnListChanged) OnListChanged(server);
}

void TRemoteMailboxRun::Announce(TRemoteCommand command, int total) {
  run_.Beep();
  const uint32_t result = command == TRemoteCommand::kListHeaders
                              ? text::kResultEnvelopeInformationMessagesReceived
                              : text::kResultNewMessagesReceived;
  run_.Manager().Prompt().Ask(LoadFormat(result, {int64_t{total}}), TMsgKind::kInformation,
                              msgbtn::kOK);
}

}  // namespace kestrel
