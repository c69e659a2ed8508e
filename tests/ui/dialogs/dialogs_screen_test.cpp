// The small dialogs on a real X server, pictured under <build>/screenshots.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include "tests/ui/support/screenshot.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/input_dialog.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {
namespace {

void Picture(QWidget& widget, const QString& name) {
  widget.show();
  const QString path = test::SaveScreenshot(widget, name);
  ASSERT_FALSE(path.isEmpty());
  EXPECT_FALSE(QImage(path).isNull());
}

TEST(DialogsScreen, AboutAndInputBoxes) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(KESTREL_SOURCE_DIR "/ui/app/kestrel.svg")));
  TAboutDialog about;
  Picture(about, QStringLiteral("about-box"));

  TInputDialog input;
  input.L_prompt->setText(T(text::kPromptEnterPasswordDecryptMailbox));
  input.E_input->setEchoMode(QLineEdit::Password);
  input.E_input->setText(QStringLiteral("secret"));
  Picture(input, QStringLiteral("input-box"));
}

}  // namespace
}  // namespace kestrel::ui
