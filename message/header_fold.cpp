#include "message/header_fold.h"

#include <algorithm>

namespace kestrel {

std::vector<std::string> FoldHeaderLine(std::string_view line, size_t keep) {
  std::vector<std::string> lines;
  // The field name and its colon stay on the first line.
  const size_t colon = line.find(':');
  size_t from = colon == std::string_view::npos ? keep : std::max(keep, colon + 1);
  while (line.size() > kFoldWidth) {
    size_t at = line.rfind(' ', kFoldWidth);
    if (at == std::string_view::npos || at <= from) at = line.find(' ', kFoldWidth + 1);
    // A break right after the colon's space or nowhere: the rest stays whole.
    if (at == std::string_view::npos || at <= from) break;
    lines.emplace_back(line.substr(0, at));
    line.remove_prefix(at);
    from = 1;  // a continuation keeps its leading space
  }
  lines.emplace_back(line);
  return lines;
}

}  // namespace kestrel
