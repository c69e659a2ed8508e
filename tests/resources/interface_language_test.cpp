// Every text a user meets comes from the text table, in the interface's language. The
// sources are read as text: in the two front ends no string literal may hold an English
// phrase, and in the core no failure or box is raised with a literal sentence of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

struct TLiteral {
  std::string file;
  int line;
  std::string text;
};

// The code of a source with its comments blanked out; line breaks stay where they were.
std::string WithoutComments(const std::string& source) {
  std::string out;
  out.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '"' || c == '\'') {  // a literal, escapes and all
      const size_t start = i;
      for (++i; i < source.size() && source[i] != c && source[i] != '\n'; ++i) {
        if (source[i] == '\\') ++i;
      }
      out.append(source, start, i - start + 1);
    } else if (source.compare(i, 2, "//") == 0) {
      while (i < source.size() && source[i] != '\n') ++i;
      if (i < source.size()) out += '\n';
    } else if (source.compare(i, 2, "/*") == 0) {
      for (i += 2; i < source.size() && source.compare(i, 2, "*/") != 0; ++i) {
        if (source[i] == '\n') out += '\n';
      }
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// The lines of the sources under `folders` that match `pattern` (comments left out).
std::vector<TLiteral> Matches(const std::vector<std::string>& folders, const std::regex& pattern) {
  std::vector<TLiteral> found;
  for (const std::string& folder : folders) {
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(KESTREL_SOURCE_DIR) / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string code = WithoutComments(std::string(std::istreambuf_iterator<char>(in), {}));
      int line = 1;
      size_t lineStart = 0;
      for (size_t at = 0; at <= code.size(); ++at) {
        if (at < code.size() && code[at] != '\n') continue;
        const std::string text = code.substr(lineStart, at - lineStart);
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
          found.push_back(
              {fs::relative(entry.path(), KESTREL_SOURCE_DIR).string(), line, (*it)[1].str()});
        }
        ++line;
        lineStart = at + 1;
      }
    }
  }
  return found;
}

std::string Listed(const std::vector<TLiteral>& literals) {
  std::string out;
  for (const TLiteral& literal : literals) {
    out += "\n  " + literal.file + ":" + std::to_string(literal.line) + ": " + literal.text;
  }
  return out;
}

TEST(InterfaceLanguage, TheFrontEndsHoldNoEnglishPhrase) {
  // Two words of letters side by side inside a literal.
  const std::regex phrase(R"re(("(?:[^"\\]|\\.)*[A-Za-z]{2,} [A-Za-z]{2,}(?:[^"\\]|\\.)*"))re");
  // Literals that no user reads as a sentence: font families asked of fontconfig, a style
  // sheet, and the operand names of the command line's usage lines.
  const std::set<std::string> notSentences = {
      "\"Noto Sans CJK SC\"",
      "\"WenQuanYi Micro Hei\"",
      "\"QToolButton:focus { border: 1px solid palette(highlight); border-radius: 2px; }\"",
      "\"MAILBOX TEXT\"",
      "\"MAILBOX NUMBER\"",
      "\"MAILBOX FILE\"",
  };
  std::vector<TLiteral> english;
  for (const TLiteral& literal : Matches({"cli", "ui"}, phrase)) {
    if (!notSentences.count(literal.text)) english.push_back(literal);
  }
  EXPECT_TRUE(english.empty()) << "English text outside the text table:" << Listed(english);
}

TEST(InterfaceLanguage, TheCoreRaisesAndAsksInTheTablesWords) {
  // A failure, a box or an error report whose text starts as a literal with a letter.
  const std::regex sentence(
      R"re((\b(?:throw \w+|Exception|Error|Ask|ShowError)\(\s*"[A-Za-z][^"]*"))re");
  const std::vector<TLiteral> english =
      Matches({"text", "settings", "store", "message", "assistant", "addressbook", "app",
               "transfer", "cli", "ui"},
              sentence);
  EXPECT_TRUE(english.empty()) << "English text outside the text table:" << Listed(english);
}

}  // namespace
}  // namespace kestrel
