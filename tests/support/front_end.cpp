#include "tests/support/front_end.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstdio>

#include "tests/support/temp_dir.h"

namespace kestrel::test {

FrontEndOutcome RunFrontEnd(const std::string& arguments, const std::string& input,
                            const std::string& locale, const std::string& outputFile) {
  FrontEndOutcome outcome;
  TempDir io;
  const std::string in = io.Write("in", input);
  // Without a session bus the front end keeps passwords in the settings, never in the
  // keyring of whoever runs the tests.
  const std::string command = "env -u DBUS_SESSION_BUS_ADDRESS LC_ALL=" + locale +
                              " " KESTREL_FRONT_END " " + arguments + " <" + in + " >" +
                              (outputFile.empty() ? io.File("out") : outputFile) + " 2>" +
                              io.File("err");
  const int status = std::system(command.c_str());
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (outputFile.empty()) outcome.out = io.Read("out");
  outcome.err = io.Read("err");
  return outcome;
}

}  // namespace kestrel::test
