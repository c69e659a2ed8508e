/*
 * Shows a print job in a preview and sends the same job to a printer or a PDF file. The preview,
 * PrintNow and PrintToPdf all go through TMessagePrinter with the one stored job, so they share
 * its page layout. printer_ is a reference to the caller's printer, which must outlive the dialog
 * and keeps the settings chosen here.
 */
#include "ui/print/print_preview_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/text_ids.h"
#include "ui/print/printing_dialog.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/text_convert.h"
#include "ui/shared/window_pump.h"

namespace kestrel::ui {
namespace {

QPushButton* Button(uint32_t text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(T(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

TPrintPreviewDialog::TPrintPreviewDialog(TPrintJob job, QPrinter& printer,
                                         const TSetupManager& setup, TPrompt& prompt,
                                         TWindowPump& pump, QWidget* parent)
    : QDialog(parent),
      job_(std::move(job)),
      printer_(printer),
      setup_(setup),
      prompt_(prompt),
      pump_(pump) {
  setObjectName(QStringLiteral("PrintPreview"));
  setWindowTitle(T(text::kTitlePrintPreview));
  // Set before the preview is created, so that the preview and the later printing both measure the
  // full sheet.
  printer_.setFullPage(true);
  preview_ = new QPrintPreviewWidget(&printer_, this);
  preview_->setObjectName(QStringLiteral("Pages"));
  preview_->setViewMode(QPrintPreviewWidget::SinglePageView);
  preview_->setZoomMode(QPrintPreviewWidget::FitInView);
  // Called whenever the preview needs its pages drawn. It sets neither OnPage nor GoOn, so this
  // run shows no progress and cannot be cancelled.
  connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* pages) {
    RunCommand(prompt_, [&] { TMessagePrinter(setup_, prompt_).Print(job_, *pages); },
               TCursor::kHourglass);
  });
  BtnPrint = Button(text::kButtonPrintEllipsis, "BtnPrint", this);
  BtnPdf = Button(text::kButtonSavePdf, "BtnPdf", this);
  BtnClose = Button(text::kButtonClose, "BtnClose", this);
  BtnPrint->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* button : {BtnPrint, BtnPdf, BtnClose}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(preview_, 1);
  layout->addLayout(buttons);
  connect(BtnPrint, &QPushButton::clicked, this, &TPrintPreviewDialog::ChoosePrinter);
  connect(BtnPdf, &QPushButton::clicked, this, &TPrintPreviewDialog::SavePdf);
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  // SavePdf takes its file name from this member; an empty result means that the choice was
  // cancelled.
  ChoosePdfFile = [this] {
    TArrowCursor arrow;
    return QFileDialog::getSaveFileName(this, T(text::kButtonSavePdf), QString(),
                                        T(text::kFilterPdfFiles));
  };
  resize(760, 620);
}

TPrintPreviewDialog::~TPrintPreviewDialog() = default;

// Prints with a progress window and returns true when the job ran to its end. The window is
// declared before the printer whose callbacks refer to it, so it outlives them.
bool TPrintPreviewDialog::PrintNow() {
  const QString where = printer_.outputFormat() == QPrinter::PdfFormat
                            ? QFileInfo(printer_.outputFileName()).fileName()
                            : printer_.printerName();
  TPrintingDialog window(where.isEmpty() ? T(text::kLabelPdfFile) : where, this);
  window.show();
  TJobScope job(pump_);
  TMessagePrinter printer(setup_, prompt_);
  printer.OnPage = [&](int page) { window.SetPage(page); };
  printer.GoOn = [&] {
    // Events are handled first, so that a click on Cancel is already noted when Cancelled is read.
    pump_.Pump();
    return !window.Cancelled();
  };
  // Stays false if the command ends before Print returns.
  bool done = false;
  RunCommand(prompt_, [&] { done = printer.Print(job_, printer_); });
  return done;
}

bool TPrintPreviewDialog::PrintToPdf(const QString& fileName) {
  const QPrinter::OutputFormat format = printer_.outputFormat();
  const QString file = printer_.outputFileName();
  // The format is set before the name: a name with another ending, such as "mail.txt", then leaves
  // PDF output in force.
  printer_.setOutputFormat(QPrinter::PdfFormat);
  printer_.setOutputFileName(fileName);
  const bool done = PrintNow();
  printer_.setOutputFileName(file);
  // QPrinter can change the format when the file name is set, an empty name selecting native
  // output, so the saved format is put back last.
  printer_.setOutputFormat(format);
  return done;
}

void TPrintPreviewDialog::ChoosePrinter() {
  QPrintDialog choice(&printer_, this);
  // The dialog works on printer_ itself, so PrintNow finds the chosen printer there. Cancelling
  // returns to the preview.
  if (choice.exec() != QDialog::Accepted) return;
  PrintNow();
  accept();
}

void TPrintPreviewDialog::SavePdf() {
  QString file = ChoosePdfFile();
  if (file.isEmpty()) return;
  // "report" becomes "report.pdf", while a name that already has a suffix is kept as typed.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".pdf");
  PrintToPdf(file);
  accept();
}

}  // namespace kestrel::ui
