#pragma once
// Where printed messages go on the page: each message from a new page numbered 1, its
// header lines, a rule where the header ends, the text lines one under the other, and a
// page number at the foot of every page. The printer window measures the text and draws;
// the decisions are taken here, in the printer's units, so that they can be checked
// without a printer.

#include <vector>

namespace kestrel {

struct TPrintMargins {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// What the printer window does next, in order.
struct TPrintStep {
  enum TKind {
    kNewPage,  // start a new sheet
    kRule,     // a horizontal rule at y, `height` thick, across the text width
    kLine,     // a line of text in the rectangle (left margin, y, text width, height)
    kFooter,   // the page number `page` centred under the text, its top at y
  };
  TKind kind;
  int y = 0;
  int height = 0;
  int page = 0;
  bool operator==(const TPrintStep&) const = default;
};

class TPrintLayout {
 public:
  // A page of the given size; `lineHeight` is the print font's line height (> 0).
  TPrintLayout(int pageWidth, int pageHeight, int lineHeight);

  const TPrintMargins& Margins() const { return margins_; }
  int TextWidth() const { return pageWidth_ - margins_.left - margins_.right; }
  // The page being printed, counted from 1 within the message.
  int Page() const { return page_; }

  // A message begins: on a new sheet unless it is the first of the job.
  std::vector<TPrintStep> BeginMessage();
  // The next line of the message: `empty` for an empty line, otherwise the height its
  // wrapped text takes. A line that crosses the foot of the page is printed whole; the
  // next line then goes to a new page, after the full page's footer. The first empty
  // line closes the header with the rule.
  std::vector<TPrintStep> PlaceLine(bool empty, int wrappedHeight);
  // The message ends: the footer of its last page.
  std::vector<TPrintStep> EndMessage() const;

 private:
  TPrintStep Footer() const;

  int pageWidth_;
  int pageHeight_;
  int lineHeight_;
  TPrintMargins margins_;
  bool started_ = false;
  int page_ = 1;
  int y_ = 0;
  bool headerClosed_ = false;
};

}  // namespace kestrel
