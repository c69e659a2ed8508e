#pragma once
// The bytes of the rule file "assist.dat": a 19-byte signature line, a 16-bit rule count
// and the rules back to back. Integers are 16-bit little-endian; each text is a 16-bit
// length and that many bytes. Reading and writing are pure functions over bytes, so the
// file is turned into rule records first and only then acted upon.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/filter_rule.h"

namespace kestrel {

inline constexpr std::string_view kAssistFileName = "assist.dat";
inline constexpr std::string_view kAssistSignature = "CONDOR_ASSIST 1.0\r\n";
// The file cannot hold more rules than its 16-bit count can say.
inline constexpr size_t kMaxRules = 0xFFFF;
// The longest rule record and so the longest file worth reading: anything larger is not
// a rule file, and reading it whole would only waste memory.
inline constexpr size_t kMaxRuleRecordBytes = 3 * 2 + 5 * (2 + kRuleTextWidth);
inline constexpr size_t kMaxAssistFileBytes =
    kAssistSignature.size() + 2 + kMaxRules * kMaxRuleRecordBytes;

// The rules of a rule file, in file order. The signature is not compared, bytes after the
// last rule are ignored, a text is cut at its first zero byte. A file shorter than its
// count says, or with a text longer than kRuleTextWidth (never written so), is damaged:
// EFileException kRead naming `fileName`.
std::vector<TFilterRule> ParseRules(std::string_view bytes, std::string_view fileName);

// The file bytes of `rules`; every text is cut to kRuleTextWidth. More than kMaxRules
// rules raise Exception, since the count would wrap.
std::string FormatRules(const std::vector<TFilterRule>& rules);

}  // namespace kestrel
