/*
 * Turns the lines of a message into drawing steps by moving one vertical position down the page.
 * The caller runs BeginMessage, then PlaceLine for each line in order, then EndMessage; the
 * position, the page number and whether the header has been closed carry over between these calls.
 */
#include "app/print_layout.h"

namespace kestrel {

TPrintLayout::TPrintLayout(int pageWidth, int pageHeight, int lineHeight)
    : pageWidth_(pageWidth), pageHeight_(pageHeight), lineHeight_(lineHeight) {
  margins_.left = pageWidth / 18;
  margins_.right = pageWidth / 20;
  margins_.top = pageHeight / 20;
  margins_.bottom = margins_.top;
}

std::vector<TPrintStep> TPrintLayout::BeginMessage() {
  std::vector<TPrintStep> steps;
  if (started_) steps.push_back({TPrintStep::kNewPage});
  started_ = true;
  page_ = 1;
  y_ = margins_.top;
  headerClosed_ = false;
  return steps;
}

std::vector<TPrintStep> TPrintLayout::PlaceLine(bool empty, int wrappedHeight) {
  std::vector<TPrintStep> steps;
  // The page is left only when something follows, so that a message ending exactly at
  // the foot of a page gets no empty page.
  if (y_ >= pageHeight_ - margins_.bottom) {
    steps.push_back(Footer());
    steps.push_back({TPrintStep::kNewPage});
    ++page_;
    y_ = margins_.top;
  }
  if (!headerClosed_ && empty) {
    y_ += lineHeight_ / 4;
    // Integer division: a line height of 24 puts the rule 6 units down and makes it 2 thick.
    const int thickness = lineHeight_ / 10;
    steps.push_back({TPrintStep::kRule, y_, thickness});
    y_ += thickness;
    headerClosed_ = true;
  }
  const int height = empty ? lineHeight_ : wrappedHeight;
  if (!empty) steps.push_back({TPrintStep::kLine, y_, height});
  y_ += height;
  return steps;
}

std::vector<TPrintStep> TPrintLayout::EndMessage() const { return {Footer()}; }

TPrintStep TPrintLayout::Footer() const {
  // The footer sits inside the bottom margin: with a page height of 1000 and a line height of 20,
  // y is 1000 - 50 + 20 = 970.
  return {TPrintStep::kFooter, pageHeight_ - margins_.bottom + lineHeight_, lineHeight_, page_};
}

}  // namespace kestrel
