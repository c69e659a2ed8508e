/*
 * Runs one blocking job on the GUI thread inside a modal event loop. RunModal() enters the loop,
 * the first show event queues StartJob(), and that call runs the job and then ends the loop.
 * Meanwhile the job writes to the labels and the gauge through the Show functions, and a cancel
 * can come in only while the job lets events be handled. An exception waits in failure_ until
 * RunModal() has left the loop.
 */
#include "ui/progress/progress_dialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "ui/progress/progress_animation.h"
#include "ui/shared/dialog_frame.h"
#include "ui/shared/text_convert.h"
#include "resources/text_ids.h"

namespace kestrel::ui {

namespace {
constexpr int kClientWidth = 355;
constexpr int kClientHeight = 90;

QLabel* PlainLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  // Server replies are shown as they came: never as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

TProgressDialog::TProgressDialog(QWidget* parent, TMode mode, TJob job, TJob cancel)
    : QDialog(parent), mode_(mode), job_(std::move(job)), cancel_(std::move(cancel)) {
  setObjectName(QStringLiteral("TDlg_progress"));
  setWindowTitle(T(text::kProgress));
  // CustomizeWindowHint switches off the default decorations, so only the title and the close
  // button asked for here remain.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);

  Animating = new TProgressAnimation(this);
  Animating->setObjectName(QStringLiteral("Animating"));
  L_status = PlainLabel(this, "L_status");
  L_current = PlainLabel(this, "L_current");
  L_current->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  L_command = PlainLabel(this, "L_command");
  Gauge = new QProgressBar(this);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  Gauge->setRange(0, 100);
  Gauge->setTextVisible(false);
  Gauge->setFixedHeight(14);
  QPalette blue = Gauge->palette();
  blue.setColor(QPalette::Highlight, QColor(0, 0, 170));
  Gauge->setPalette(blue);
  BtnCancel = new QPushButton(T(text::kButtonCancel), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnCancel->setDefault(true);
  BtnCancel->setFixedSize(77, 25);
  connect(BtnCancel, &QPushButton::clicked, this, &TProgressDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 8, 8, 8);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  grid->addWidget(Animating, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(L_status, 0, 1);
  grid->addWidget(L_current, 0, 2);
  grid->addWidget(L_command, 1, 1, 1, 2);
  grid->addWidget(Gauge, 2, 1, Qt::AlignVCenter);
  grid->addWidget(BtnCancel, 2, 2, Qt::AlignRight);
  grid->setColumnStretch(1, 1);
  // The trace line must not widen the window: it is cut to the space it has.
  L_command->setMinimumWidth(1);
  L_command->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  FixDialog(*this, QSize(kClientWidth, kClientHeight));
}

TProgressDialog::~TProgressDialog() = default;

void TProgressDialog::RunModal() {
  exec();
  // The member is emptied before the throw, so the window does not hold on to the exception.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TProgressDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A later show event must not start the job a second time. The flag is never reset, so each run
  // needs a new dialog.
  if (started_) return;
  started_ = true;
  Gauge->setValue(0);
  L_status->clear();
  L_command->clear();
  L_current->clear();
  // The job starts from the event loop, once the window is on the screen.
  QMetaObject::invokeMethod(this, &TProgressDialog::StartJob, Qt::QueuedConnection);
}

void TProgressDialog::StartJob() {
  if (!cancelRequested_) {
    running_ = true;
    Animating->Play(mode_ == TMode::kSend);
    // Nothing may be thrown through Qt's event loop, so every exception is caught here, and the
    // animation and running_ are reset on both paths.
    try {
      job_();
    } catch (...) {
      failure_ = std::current_exception();
    }
    Animating->Stop();
    running_ = false;
  }
  // Reached after success, failure and an early cancel alike, always with the same result code, so
  // exec() tells the caller nothing about the outcome. It has to be done(), because reject() here
  // only asks for a cancel.
  done(QDialog::Accepted);
}

void TProgressDialog::CancelJob() {
  if (running_) {
    // Every further press while the job runs calls this again, so the callback must bear repeated
    // calls.
    if (cancel_) cancel_();
  } else {
    // Not started yet: the job is not run at all.
    cancelRequested_ = true;
  }
}

void TProgressDialog::reject() { CancelJob(); }

void TProgressDialog::closeEvent(QCloseEvent* event) {
  // The window closes when the job has returned, never under it.
  event->ignore();
  CancelJob();
}

void TProgressDialog::ShowStatus(std::string_view text) { L_status->setText(ToQt(text)); }

void TProgressDialog::ShowCounter(std::string_view text) { L_current->setText(ToQt(text)); }

void TProgressDialog::ShowCommand(std::string_view text) {
  const QString line = ToQt(text);
  // The cut is made for the label's present width; the tooltip keeps the whole line.
  L_command->setText(L_command->fontMetrics().elidedText(line, Qt::ElideRight, L_command->width()));
  L_command->setToolTip(line);
  // Paints at once, since the job may block before the event loop gets to an ordinary update.
  L_command->repaint();
}

// QProgressBar ignores a value outside its range, so 104 would leave the old position standing;
// clamped, it shows 100.
void TProgressDialog::ShowPercent(int percent) { Gauge->setValue(std::clamp(percent, 0, 100)); }

}  // namespace kestrel::ui
