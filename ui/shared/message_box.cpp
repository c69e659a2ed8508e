/*
 * Builds and runs the program's modal message box with its own fixed layout. ShowMessageBox()
 * finds a parent, constructs the box, places it and returns the answer; TWindowPrompt::Ask() is
 * the way in for core code. The constructor normalises line ends, then Layout() measures the text,
 * derives the window size from text, icon and button row, and creates the child widgets. Buttons,
 * Escape and the title bar's close button end the box through done(), whose value becomes the
 * result of exec().
 */
#include "ui/shared/message_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <array>

#include "ui/shared/command_runner.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {

namespace {

constexpr int kMargin = 10;
constexpr int kButtonWidth = 77;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kRowPadding = 30;
constexpr int kMinWidth = 200;
constexpr int kMinHeight = 55;
constexpr int kButtonsBelowBlock = 10;
// Made up of 10 above the buttons, 25 for the buttons themselves and 8 beneath them.
constexpr int kBlockToBottom = 43;

struct TButtonKind {
  unsigned bit;
  uint32_t caption;
  int result;  // 0: Help, which answers nothing
};

// Left to right.
constexpr std::array<TButtonKind, 9> kButtons = {{
    {msgbtn::kYes, text::kMessageBoxButtonYes, msgresult::kYes},
    {msgbtn::kNo, text::kMessageBoxButtonNo, msgresult::kNo},
    {msgbtn::kOK, text::kMessageBoxButtonOK, msgresult::kOK},
    {msgbtn::kCancel, text::kMessageBoxButtonCancel, msgresult::kCancel},
    {msgbtn::kAbort, text::kMessageBoxButtonAbort, msgresult::kAbort},
    {msgbtn::kRetry, text::kMessageBoxButtonRetry, msgresult::kRetry},
    {msgbtn::kIgnore, text::kMessageBoxButtonIgnore, msgresult::kIgnore},
    {msgbtn::kAll, text::kMessageBoxButtonAll, msgresult::kAll},
    {msgbtn::kHelp, text::kMessageBoxButtonHelp, 0},
}};

QString Title(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::kWarning: return T(text::kMessageBoxTitleWarning);
    case TMsgKind::kError: return T(text::kMessageBoxTitleError);
    case TMsgKind::kInformation: return T(text::kMessageBoxTitleInformation);
    case TMsgKind::kConfirmation: return T(text::kMessageBoxTitleConfirmation);
    case TMsgKind::kPlain: break;
  }
  // A plain box has no kind to name, so its title is the file name of the running program.
  return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QIcon KindIcon(TMsgKind kind, const QStyle& style) {
  switch (kind) {
    case TMsgKind::kWarning: return style.standardIcon(QStyle::SP_MessageBoxWarning);
    case TMsgKind::kError: return style.standardIcon(QStyle::SP_MessageBoxCritical);
    case TMsgKind::kInformation: return style.standardIcon(QStyle::SP_MessageBoxInformation);
    case TMsgKind::kConfirmation: return style.standardIcon(QStyle::SP_MessageBoxQuestion);
    case TMsgKind::kPlain: break;
  }
  return {};
}

// What Escape answers, in order of preference: Yes with No gives No, while OK with Cancel gives
// Cancel. Zero means that no button fits and Escape does nothing.
int EscapeResultOf(unsigned buttons) {
  if (buttons & msgbtn::kCancel) return msgresult::kCancel;
  if (buttons & msgbtn::kOK) return msgresult::kOK;
  if (buttons & msgbtn::kNo) return msgresult::kNo;
  return 0;
}

// Line ends of core texts are CR LF; the painter breaks at LF.
QString DisplayText(const QString& text) {
  QString shown = text;
  // The pairs go first; replacing lone CRs first would turn each CR LF into two line breaks.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

// Shared by measuring and painting; if the two differed, the text could wrap differently from its
// rectangle.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// The text, painted with the flags it was measured with, so that it fits its rectangle.
class TMessageText final : public QWidget {
 public:
  TMessageText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setObjectName(QStringLiteral("L_text"));
    // The text is painted by hand, so a screen reader learns it from this name.
    setAccessibleName(text);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), kTextFlags, text_);
  }

 private:
  QString text_;
};

QScreen* ScreenFor(const QWidget* parent) {
  if (parent != nullptr && parent->screen() != nullptr) return parent->screen();
  return QGuiApplication::primaryScreen();
}

}  // namespace

TMessageBox::TMessageBox(const QString& text, TMsgKind kind, unsigned buttons, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("TMessageBox"));
  setWindowTitle(Title(kind));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);
  setAccessibleName(windowTitle());
  Layout(DisplayText(text), kind, buttons);
}

void TMessageBox::Layout(const QString& text, TMsgKind kind, unsigned buttons) {
  QScreen* screen = ScreenFor(parentWidget());
  // Text wraps at half the available screen width. The rectangle's huge height below keeps the
  // measurement from being limited vertically.
  const int wrapWidth = screen ? screen->availableGeometry().width() / 2 : 640;
  const QRect measured =
      fontMetrics().boundingRect(QRect(0, 0, wrapWidth, 1 << 20), kTextFlags, text);
  const QSize textSize(measured.width() + 1, measured.height());

  QSize iconSize;
  const QIcon icon = KindIcon(kind, *style());
  if (!icon.isNull()) {
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    iconSize = QSize(side, side);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Icon"));
    picture->setPixmap(icon.pixmap(iconSize, devicePixelRatioF()));
    picture->resize(iconSize);
    // The top stays 0 until the text height is known to centre against; the label is moved to its
    // final place further down.
    iconRect_ = QRect(QPoint(kMargin, 0), iconSize);
  }
  const int textLeft = iconSize.isEmpty() ? kMargin : kMargin + iconSize.width() + kMargin;

  int count = 0;
  for (const TButtonKind& kindOf : kButtons) count += (buttons & kindOf.bit) ? 1 : 0;
  // The padding is split between both ends of the row: two buttons need 2 * 77 + 8 + 30 = 192,
  // which the minimum width of 200 still covers.
  const int rowWidth = count * kButtonWidth + std::max(count - 1, 0) * kButtonGap + kRowPadding;

  const int width = std::max({kMinWidth, textLeft + textSize.width() + kMargin, rowWidth});
  // The block includes the top margin, so it is measured from the window's upper edge.
  const int block = std::max(textSize.height(), iconSize.height()) + kMargin;
  const int height = std::max(kMinHeight, block + kBlockToBottom);

  // The taller of text and icon starts at the top; the other is centred on it.
  int textTop = kMargin;
  if (iconSize.height() > textSize.height()) {
    iconRect_.moveTop(kMargin);
    // With an icon 32 high and text 16 high, the icon sits at 10 and the text at 10 + 8 = 18.
    textTop = kMargin + (iconSize.height() - textSize.height()) / 2;
  } else if (!iconSize.isEmpty()) {
    iconRect_.moveTop(kMargin + (textSize.height() - iconSize.height()) / 2);
  }
  textRect_ = QRect(QPoint(textLeft, textTop), textSize);
  auto* label = new TMessageText(text, this);
  label->setGeometry(textRect_);
  if (auto* picture = findChild<QLabel*>(QStringLiteral("Icon")))
    picture->move(iconRect_.topLeft());

  const int buttonsTop = block + kButtonsBelowBlock;
  // Centres the row, then skips its left padding: for width 200 and two buttons, 100 - 96 + 15 =
  // 19, leaving 19 on the right as well.
  int left = width / 2 - rowWidth / 2 + kRowPadding / 2;
  QPushButton* preferred = nullptr;
  for (const TButtonKind& kindOf : kButtons) {
    if (!(buttons & kindOf.bit)) continue;
    auto* button = new QPushButton(T(kindOf.caption), this);
    button->setGeometry(left, buttonsTop, kButtonWidth, kButtonHeight);
    // An auto-default button would become the default on gaining focus; switched off, the default
    // stays with the preferred button.
    button->setAutoDefault(false);
    left += kButtonWidth + kButtonGap;
    buttons_.emplace_back(button, kindOf.result);
    // Help stays unconnected, so clicking it leaves the box open.
    if (kindOf.result != 0) {
      const int result = kindOf.result;
      connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    }
    const bool safeNo = (buttons & msgbtn::kNoIsDefault) != 0;
    // With kNoIsDefault the No button is preferred, otherwise the first Yes or OK in row order. A
    // set such as Abort, Retry and Ignore has neither and gets no default.
    if (safeNo ? kindOf.bit == msgbtn::kNo
               : preferred == nullptr && (kindOf.bit == msgbtn::kYes || kindOf.bit == msgbtn::kOK)) {
      preferred = button;
    }
  }
  if (preferred != nullptr) {
    preferred->setDefault(true);
    preferred->setFocus();
  }
  escapeResult_ = EscapeResultOf(buttons);
  setFixedSize(width, height);
}

// Returns nullptr when the box has no button with that answer.
QPushButton* TMessageBox::Button(int result) const {
  for (const auto& [button, answer] : buttons_) {
    if (answer == result) return button;
  }
  return nullptr;
}

// Closing from the title bar arrives here and answers kCancel even without a Cancel button, so a
// Yes and No box can return kCancel although Escape gives kNo.
void TMessageBox::reject() { done(msgresult::kCancel); }

void TMessageBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (escapeResult_ != 0) done(escapeResult_);
    // Accepted even when Escape has no answer; passed on, QDialog would call reject() and close
    // the box.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

int ShowMessageBox(const QString& text, TMsgKind kind, unsigned buttons, QPoint position) {
  // An open modal dialog comes before the active window as parent, so that the box belongs to the
  // dialog the user is working in.
  QWidget* parent = QApplication::activeModalWidget();
  if (parent == nullptr) parent = QApplication::activeWindow();
  TMessageBox box(text, kind, buttons, parent);
  QRect frame(QPoint(), box.size());
  if (QScreen* screen = ScreenFor(parent)) frame.moveCenter(screen->availableGeometry().center());
  // A negative coordinate keeps that axis centred: (-1, 120) sets the top edge and leaves the box
  // centred horizontally.
  if (position.x() >= 0) frame.moveLeft(position.x());
  if (position.y() >= 0) frame.moveTop(position.y());
  box.move(frame.topLeft());
  TArrowCursor arrow;
  const int result = box.exec();
  // Zero is what exec() returns when the box was hidden without an answer; callers get kCancel
  // instead.
  return result == 0 ? msgresult::kCancel : result;
}

int TWindowPrompt::Ask(std::string_view text, TMsgKind kind, unsigned buttons) {
  return ShowMessageBox(ToQt(text), kind, buttons);
}

}  // namespace kestrel::ui
