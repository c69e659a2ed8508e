/*
 * Turns each message of a job into text lines, wraps them into rows and draws them on a paged
 * device. TPrintLayout decides where things go: it is told the height of each row and answers with
 * steps, which Draw carries out in order. The layout, the painter and the font are shared by the
 * whole job, so wrapping and drawing use the same measures.
 */
#include "ui/print/message_printer.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <cmath>

#include "app/message_text_operations.h"
#include "app/print_layout.h"
#include "resources/text_ids.h"
#include "ui/shared/setting_font.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

// A line laid out in rows within the text width: at word boundaries, and inside a word
// that is wider than the text by itself. Each row is placed on the page by itself, so
// that a long paragraph goes on to the next page instead of off the paper.
class TWrappedLine {
 public:
  TWrappedLine(const QString& text, const QFont& font, QPaintDevice& device, int width)
      : layout_(text, font, &device), leading_(QFontMetricsF(font, &device).leading()) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    layout_.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, y));
      // QTextLine's height leaves out the leading by default, so it is added here and again in
      // Height.
      y += line.height() + leading_;
    }
    layout_.endLayout();
  }
  int Rows() const { return layout_.lineCount(); }
  int Height(int row) const {
    // Rounds up so that rows do not overlap in whole device units: 14.2 plus a leading of 0.5
    // takes 15.
    return static_cast<int>(std::ceil(layout_.lineAt(row).height() + leading_));
  }
  void Draw(int row, QPainter& painter, QPoint topLeft) const {
    const QTextLine line = layout_.lineAt(row);
    // QTextLine adds its own y within the layout when it draws. Taking it off puts the row at
    // topLeft: a row at y 30 drawn for 100 is given 70.
    line.draw(&painter, QPointF(topLeft) - QPointF(0, line.y()));
  }

 private:
  QTextLayout layout_;
  qreal leading_;
};

// What a text step draws: one row of a line.
struct TRow {
  const TWrappedLine* line;
  int row;
};

void Draw(QPainter& painter, const TPrintStep& step, const TPrintLayout& layout,
          const TRow* row, QPagedPaintDevice& device) {
  const int left = layout.Margins().left;
  switch (step.kind) {
    case TPrintStep::kNewPage: device.newPage(); break;
    case TPrintStep::kRule:
      // A rule whose height comes out as 0 is still drawn one unit thick.
      painter.fillRect(left, step.y, layout.TextWidth(), std::max(step.height, 1), Qt::black);
      break;
    case TPrintStep::kLine:
      if (row) row->line->Draw(row->row, painter, QPoint(left, step.y));
      break;
    case TPrintStep::kFooter:
      painter.drawText(QRect(left, step.y, layout.TextWidth(), step.height),
                       Qt::AlignHCenter | Qt::AlignTop, T(text::kLabelPage, {int64_t{step.page}}));
      break;
  }
}

}  // namespace

bool TMessagePrinter::Print(const TPrintJob& job, QPagedPaintDevice& device) {
  QPainter painter(&device);
  // The font is bound to the device, so the metrics and the wrapping are in the device's
  // resolution, not the screen's.
  painter.setFont(QFont(SettingFont(setup_, TFontKind::kPrint), &device));
  const QFontMetrics metrics(painter.font(), &device);
  TPrintLayout layout(device.width(), device.height(), metrics.height());
  const auto run = [&](const std::vector<TPrintStep>& steps, const TRow* row = nullptr) {
    for (const TPrintStep& step : steps) {
      Draw(painter, step, layout, row, device);
      // Either callback may be unset, as in the preview; calling an empty std::function would
      // throw.
      if (step.kind == TPrintStep::kNewPage && OnPage) OnPage(layout.Page());
    }
  };
  bool cancelled = false;
  for (int32_t number : job.numbers) {
    if (cancelled) break;
    std::vector<std::string> lines;
    MessageAsText(job.basePath, number, lines, prompt_);
    run(layout.BeginMessage());
    for (const std::string& bytes : lines) {
      QString text = ToQt(bytes);
      // A tab becomes eight spaces whatever its column, so it does not line up to tab stops.
      text.replace(QLatin1Char('\t'), QStringLiteral("        "));
      if (text.isEmpty()) {
        // An empty line has no row to draw: the layout is told it is blank, and Draw skips a kLine
        // step without a row.
        run(layout.PlaceLine(true, 0));
      } else {
        const TWrappedLine line(text, painter.font(), device, layout.TextWidth());
        for (int row = 0; row < line.Rows(); ++row) {
          const TRow shown{&line, row};
          // The pointers to line and shown stay valid because run draws the steps before it
          // returns.
          run(layout.PlaceLine(false, line.Height(row)), &shown);
        }
      }
      if (GoOn && !GoOn()) {
        cancelled = true;
        break;
      }
    }
    // Runs after a cancel too, which finishes the page begun; the check at the top of the loop
    // then keeps the next message from starting.
    run(layout.EndMessage());
  }
  return !cancelled;
}

}  // namespace kestrel::ui
