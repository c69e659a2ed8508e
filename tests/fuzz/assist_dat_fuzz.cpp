// Any bytes as "assist.dat": reading ends with rules or the file's read error; rules
// that were read are written and read back unchanged, and matching and showing them
// never fails.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "settings/exception.h"
#include "assistant/assist_file.h"
#include "assistant/rule_match.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  std::vector<TFilterRule> rules;
  try {
    rules = ParseRules({reinterpret_cast<const char*>(data), size}, "assist.dat");
  } catch (const EFileException&) {
    return 0;
  }
  if (ParseRules(FormatRules(rules), "assist.dat") != rules) std::abort();
  const TRuleFields fields{"Wang <w@x.cn>", "\xC0\xEE <l@x.cn>", "", "Re: \x81\x41 news"};
  for (const TFilterRule& rule : rules) {
    Matches(rule, fields);
    RuleDisplayText(rule);
  }
  return 0;
}
