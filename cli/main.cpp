// The command-line front end: the same core, settings and mail directory as the windows.

#include <cstdio>
#include <cstring>

#include "app/exception.h"
#include "app/prompt.h"
#include "app/startup.h"

namespace {

// Message boxes become lines on standard error; questions answer with their default.
class TConsolePrompt final : public kestrel::TPrompt {
 public:
  int Ask(std::string_view text, kestrel::TMsgKind, unsigned buttons) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return buttons & kestrel::msgbtn::kYes ? kestrel::msgresult::kYes : kestrel::msgresult::kOK;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Kestrel %s\n", kestrel::FileVersion());
    return kestrel::kExitNormal;
  }
  TConsolePrompt prompt;
  try {
    const auto location = kestrel::LocateSettings(kestrel::CurrentCommandLine(argc, argv));
    if (!kestrel::CheckMailRoot(location, prompt)) return kestrel::kExitNoMailRoot;
    std::printf("Kestrel %s: settings %s\n", kestrel::FileVersion(), location.filePath.c_str());
    return kestrel::kExitNormal;
  } catch (const kestrel::Exception& e) {
    prompt.Ask(e.Message(), kestrel::TMsgKind::kError, kestrel::msgbtn::kOK);
    return kestrel::kExitNoMailRoot;
  }
}
