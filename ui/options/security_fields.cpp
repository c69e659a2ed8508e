/*
 * Builds two small composite widgets for connection settings. The combo box and the spin box hold
 * the state themselves: Show writes to them, Security and Port read them back, and the clear-text
 * warning follows the combo box through SecurityChanged. The file field pairs a line edit with a
 * button that fills it from a file dialog.
 */
#include "ui/options/security_fields.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "resources/text_ids.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

// The items in the order of TConnectionSecurity.
constexpr uint32_t kSecurityItems[] = {text::kSecurityTls, text::kSecurityStartTls,
                                       text::kSecurityNone};

}  // namespace

TSecurityFields::TSecurityFields(const QString& prefix, QWidget* parent) : QWidget(parent) {
  setObjectName(prefix + QStringLiteral("_security"));
  auto* securityLabel = new QLabel(T(text::kLabelSecurity), this);
  CB_security = new QComboBox(this);
  CB_security->setObjectName(QStringLiteral("CB_") + prefix + QStringLiteral("security"));
  // The item index is cast straight to and from TConnectionSecurity, so adding or moving an item
  // means changing the enum in step.
  for (uint32_t item : kSecurityItems) CB_security->addItem(T(item));
  securityLabel->setBuddy(CB_security);
  auto* portLabel = new QLabel(T(text::kLabelPort), this);
  E_port = new QSpinBox(this);
  E_port->setObjectName(QStringLiteral("E_") + prefix + QStringLiteral("port"));
  E_port->setRange(0, 65535);
  // The special text replaces the number at the range's minimum, so port 0 is displayed as
  // "automatic" while Port still returns 0.
  E_port->setSpecialValueText(T(text::kPortAutomatic));
  portLabel->setBuddy(E_port);
  L_clear = new QLabel(T(text::kWarningPasswordInClear), this);
  L_clear->setObjectName(QStringLiteral("L_") + prefix + QStringLiteral("clear"));
  L_clear->setWordWrap(true);
  L_clear->setStyleSheet(QStringLiteral("color: #b00000"));

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(securityLabel);
  row->addWidget(CB_security, 1);
  row->addSpacing(8);
  row->addWidget(portLabel);
  row->addWidget(E_port);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addLayout(row);
  layout->addWidget(L_clear);
  connect(CB_security, &QComboBox::currentIndexChanged, this, [this] { SecurityChanged(); });
  // The signal was connected after the items were added, so the first state of the warning has to
  // be set here. Index 0 is TLS, which hides it.
  SecurityChanged();
}

void TSecurityFields::Show(TConnectionSecurity security, uint16_t port) {
  CB_security->setCurrentIndex(static_cast<int>(security));
  E_port->setValue(port);
  // currentIndexChanged is not sent when the index stays the same; this call sets the warning in
  // either case.
  SecurityChanged();
}

TConnectionSecurity TSecurityFields::Security() const {
  return static_cast<TConnectionSecurity>(CB_security->currentIndex());
}

// The spin box range of 0 to 65535 fits uint16_t exactly, so the cast loses nothing.
uint16_t TSecurityFields::Port() const { return static_cast<uint16_t>(E_port->value()); }

void TSecurityFields::SecurityChanged() {
  L_clear->setVisible(Security() == TConnectionSecurity::kNone);
}

TFileField::TFileField(const char* name, uint32_t filter, QWidget* parent)
    : QWidget(parent), filter_(filter) {
  E_file = new QLineEdit(this);
  E_file->setObjectName(QLatin1String(name));
  Btn_browse = new QPushButton(T(text::kButtonBrowse), this);
  Btn_browse->setObjectName(QStringLiteral("Btn_") + QLatin1String(name));
  // Push buttons in a dialog are auto-default, so without this Enter in a field could open the
  // file dialog.
  Btn_browse->setAutoDefault(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(E_file, 1);
  layout->addWidget(Btn_browse);
  connect(Btn_browse, &QPushButton::clicked, this, [this] {
    const QString chosen =
        QFileDialog::getOpenFileName(this, QString(), E_file->text(), T(filter_));
    // A cancelled dialog returns an empty string, and the name already in the field is kept.
    if (!chosen.isEmpty()) E_file->setText(chosen);
  });
}

}  // namespace kestrel::ui
