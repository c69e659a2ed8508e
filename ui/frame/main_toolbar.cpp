// The toolbar of TMainWindow: picture buttons in a row from x = 16, y = 3, without gaps;
// large ones (65 x 39) show their caption under the picture, small ones (32 x 24) the
// picture alone. The toolbar is 6 higher than its buttons. Every button has its caption
// as accessible name and tooltip, so a picture-only button still says what it does.

#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

#include "app/compose_draft.h"
#include "ui/frame/main_window.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

// The pictures of a static library are registered by hand.
static void InitFramePictures() { Q_INIT_RESOURCE(frame); }

namespace kestrel::ui {
namespace {

constexpr int kLeft = 16;
constexpr int kTop = 3;
constexpr QSize kLargeButton(65, 39);
constexpr QSize kSmallButton(32, 24);
constexpr int kToolbarMargin = 6;

}  // namespace

QToolButton* TMainWindow::Button(uint32_t textNumber, const char* name, const char* picture,
                                 std::function<void()> command) {
  auto* button = new QToolButton(P_toolbar);
  button->setObjectName(QString::fromLatin1(name));
  const QString caption = T(textNumber);
  button->setText(caption);
  button->setToolTip(caption);
  button->setAccessibleName(caption);
  button->setIcon(
      QIcon(QStringLiteral(":/frame/") + QString::fromLatin1(picture) + QStringLiteral(".svg")));
  button->setIconSize(QSize(16, 16));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  if (command) {
    connect(button, &QToolButton::clicked, this,
            [this, command = std::move(command)] { Run(command); });
  } else {
    button->setEnabled(false);  // its window comes with a later version
  }
  buttons_.push_back(button);
  return button;
}

void TMainWindow::CreateToolbar() {
  InitFramePictures();
  // Flat buttons draw no focus of their own: the one the keyboard is on gets a frame.
  P_toolbar->setStyleSheet(QStringLiteral(
      "QToolButton:focus { border: 1px solid palette(highlight); border-radius: 2px; }"));
  Btn_check = Button(text::kToolbarGetMail, "Btn_check", "icon_check", [this] { GetNewMail(); });
  Button(text::kToolbarWriteNewMail, "Btn_new", "icon_new",
         [this] { OpenCompose(composemode::kNew); });
  Btn_reply = Button(text::kToolbarReply, "Btn_reply", "icon_reply",
                     [this] { OpenCompose(composemode::kReply); });
  Btn_forward = Button(text::kToolbarForward, "Btn_forward", "icon_forward",
                       [this] { OpenCompose(composemode::kForward); });
  Btn_transfer = Button(text::kToolbarTransferMail, "Btn_transfer", "icon_transfer");
  Pop_transfer = new QMenu(this);
  Pop_transfer->setObjectName(QStringLiteral("Pop_transfer"));
  Btn_transfer->setMenu(Pop_transfer);
  Btn_transfer->setPopupMode(QToolButton::InstantPopup);
  Btn_delete = Button(text::kToolbarDelete, "Btn_delete", "icon_delete", [this] { Delete(); });
  // Previous and next have no menu item; these keys reach them from the keyboard.
  QToolButton* previous =
      Button(text::kToolbarPrevious, "Btn_previous", "icon_up", [this] { StepMessage(false); });
  QToolButton* next =
      Button(text::kToolbarNext, "Btn_next", "icon_down", [this] { StepMessage(true); });
  previous->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
  next->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
  previous->setToolTip(T(text::kToolbarPrevious) + QStringLiteral(" (Alt+Up)"));
  next->setToolTip(T(text::kToolbarNext) + QStringLiteral(" (Alt+Down)"));
  Button(text::kToolbarAddressBook, "Btn_addressbook", "icon_addressbook",
         [this] { OpenAddressBook(); });
}

void TMainWindow::LayoutToolbar(bool large) {
  const QSize size = large ? kLargeButton : kSmallButton;
  int x = kLeft;
  for (QToolButton* button : buttons_) {
    button->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    button->setGeometry(x, kTop, size.width(), size.height());
    x += size.width();
  }
  P_toolbar->setFixedHeight(size.height() + kToolbarMargin);
}

void TMainWindow::CreateStatusBar() {
  statusBar()->setObjectName(QStringLiteral("P_status"));
  P_info = new QLabel(statusBar());
  P_info->setObjectName(QStringLiteral("P_info"));
  P_info->setFrameShape(QFrame::Panel);
  P_info->setFrameShadow(QFrame::Sunken);
  statusBar()->addWidget(P_info, 1);
}

}  // namespace kestrel::ui
