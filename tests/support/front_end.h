#pragma once
// The command-line front end of the same build, run as a user runs it.

#include <string>

namespace kestrel::test {

struct FrontEndOutcome {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the front end with `arguments` (shell words, quoted by the caller) and `input` on
// its standard input, with the environment's locale set to `locale` and no session bus
// (so no desktop keyring). Its standard output is kept in `out`, or goes to `outputFile`
// when one is named.
FrontEndOutcome RunFrontEnd(const std::string& arguments, const std::string& input = {},
                            const std::string& locale = "C.UTF-8",
                            const std::string& outputFile = {});

}  // namespace kestrel::test
