#pragma once
// Folding of outgoing header lines: a line longer than 78 characters is broken before one
// of its spaces, the space beginning the continuation line, so that unfolding (removing
// the line breaks) gives the field back exactly.

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// Longest header line written when a space allows a break (line end not counted).
inline constexpr size_t kFoldWidth = 78;

// `line` as one or more physical lines of at most kFoldWidth characters, each break placed
// before the last space that keeps the line within the width; a stretch without a space
// stays whole (it breaks at the first space after it). No break falls into the field name
// or within the first `keep` bytes.
std::vector<std::string> FoldHeaderLine(std::string_view line, size_t keep = 0);

}  // namespace kestrel
