#include "ui/dialogs/about_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include "kestrel_version.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {

namespace {
constexpr int kIconSize = 48;
constexpr int kTitleRoom = 30;  // above the version line, for the painted name
}  // namespace

TAboutDialog::TAboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TDlg_about"));
  setWindowTitle(QStringLiteral("About"));
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("IC_APP"));
  icon_->setFixedSize(kIconSize, kIconSize);
  icon_->setPixmap(
      QApplication::windowIcon().pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));
  L_version = new QLabel(T(text::kLabelVersion) + QStringLiteral(KESTREL_FILE_VERSION), this);
  L_version->setObjectName(QStringLiteral("L_version"));
  L_author = new QLabel(T(text::kAboutAuthors), this);
  L_author->setObjectName(QStringLiteral("L_author"));
  Memo = new QPlainTextEdit(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  Memo->setPlainText(T(text::kAboutThankYouUsingProgram) + QLatin1Char('\n') +
                     T(text::kAboutPleaseSendOpinionsSuggestionsAuthor));
  Memo->setFixedHeight(Memo->fontMetrics().lineSpacing() * 3 + 12);
  BtnOK = new QPushButton(T(text::kButtonOK), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setDefault(true);
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);

  auto* grid = new QGridLayout(this);
  grid->addWidget(icon_, 0, 0, 3, 1, Qt::AlignTop);
  grid->setRowMinimumHeight(0, kTitleRoom);
  grid->addWidget(L_version, 1, 1);
  grid->addWidget(L_author, 2, 1);
  grid->addWidget(Memo, 3, 0, 1, 2);
  grid->addWidget(BtnOK, 4, 0, 1, 2, Qt::AlignHCenter);
  grid->setColumnStretch(1, 1);
  Memo->setMinimumWidth(300);
  FixDialog(*this);
}

void TAboutDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // The product name, embossed: white up and left, shadow down and right, then the text.
  QPainter painter(this);
  QFont font = this->font();
  font.setPointSize(12);
  font.setBold(true);
  painter.setFont(font);
  const QPoint at(L_version->x(), icon_->y() + QFontMetrics(font).ascent());
  const QString name = QStringLiteral("Kestrel");
  painter.setPen(Qt::white);
  painter.drawText(at - QPoint(1, 1), name);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawText(at + QPoint(1, 1), name);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(at, name);
}

}  // namespace kestrel::ui
