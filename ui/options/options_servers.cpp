// The server page as it follows the address, and the connection test of its servers.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "resources/text_ids.h"
#include "settings/prompt.h"
#include "transfer/account_fields.h"
#include "transfer/server_probe.h"
#include "ui/options/options_dialog.h"
#include "ui/options/security_fields.h"
#include "ui/shared/command_runner.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

// kNone leaves the switch by break, so it shares the last return with a value outside the enum.
QString SecurityName(TConnectionSecurity security) {
  switch (security) {
    case TConnectionSecurity::kImplicitTls: return T(text::kSecurityTls);
    case TConnectionSecurity::kStartTls: return T(text::kSecurityStartTls);
    case TConnectionSecurity::kNone: break;
  }
  return T(text::kSecurityNone);
}

// The place the fields name first (when a host is set), then the guesses for the domain.
std::vector<TServerPlace> Candidates(const QLineEdit* host, const TSecurityFields* security,
                                     std::vector<TServerPlace> guesses) {
  std::vector<TServerPlace> places;
  const std::string typed = FromQt(host->text().trimmed());
  // With security "none" the typed host is left out of the test, and the list holds the guesses
  // alone.
  if (!typed.empty() && security->Security() != TConnectionSecurity::kNone) {
    places.push_back({typed, security->Port(), security->Security()});
  }
  for (TServerPlace& guess : guesses) {
    // A guess equal to the first place is dropped, so a typed host, port and security that match a
    // guess are tried once. With nothing typed, the first guess becomes the front and the later
    // ones are compared with it. Equal guesses further down the list are both kept.
    if (places.empty() || !(guess == places.front())) places.push_back(std::move(guess));
  }
  return places;
}

// One line per place tried; the answering place goes into the fields.
QString Report(const std::vector<TProbeResult>& results, QLineEdit* host, TSecurityFields* security) {
  QString lines;
  for (const TProbeResult& result : results) {
    const std::string port = std::to_string(result.place.port);
    const QString name = SecurityName(result.place.security);
    lines += result.answered
                 ? T(text::kProbeAnswered, {result.place.host, port, FromQt(name)})
                 : T(text::kProbeFailed, {result.place.host, port, FromQt(name), result.failure});
    lines += QLatin1Char('\n');
    // A failed place adds its line and leaves the fields as they are. If several results had
    // answered, the last of them would stay in the fields.
    if (result.answered) {
      host->setText(ToQt(result.place.host));
      security->Show(result.place.security, result.place.port);
    }
  }
  return lines;
}

}  // namespace

// Runs its work once per changed address: leaving the field with the same text returns early, so
// server fields edited by hand since then are not overwritten.
void TOptionsDialog::AddressExited() {
  const std::string address = FromQt(E_address->text());
  if (address == enteredAddress_) return;
  TServerFields fields{FromQt(E_account->text()), FromQt(E_SMTP->text()), FromQt(E_POP3->text()),
                       {smtpSecurity->Security(), smtpSecurity->Port(), {}},
                       {pop3Security->Security(), pop3Security->Port(), {}}};
  // FollowAddress gets the previous address with the new one and works on the copy in fields. The
  // whole copy goes back into the controls below, whether or not a provider is returned.
  const TMailProvider* provider = FollowAddress(enteredAddress_, address, fields);
  // Must come after FollowAddress, which needs the old value, and before ShowProvider, which takes
  // the domain for its note from this member.
  enteredAddress_ = address;
  E_account->setText(ToQt(fields.account));
  E_SMTP->setText(ToQt(fields.smtpHost));
  E_POP3->setText(ToQt(fields.pop3Host));
  smtpSecurity->Show(fields.smtp.security, fields.smtp.port);
  pop3Security->Show(fields.pop3.security, fields.pop3.port);
  const std::string domain = AddressDomain(address);
  // When FollowAddress returns no provider, the domain is looked up by itself, so a password note
  // can still appear, but without the sentence saying that the fields were filled.
  ShowProvider(provider ? provider : domain.empty() ? nullptr : FindProvider(domain), provider != nullptr);
}

// Builds the note from up to two lines: the fields were filled, and the provider wants something
// other than the login password. A null provider, or a kLogin one with filled false, gives an
// empty note, which clears the label.
void TOptionsDialog::ShowProvider(const TMailProvider* provider, bool filled) {
  QString note;
  if (provider != nullptr) {
    const std::string domain = AddressDomain(enteredAddress_);
    if (filled) note = T(text::kNoticeProviderFilled, {domain});
    if (provider->password != TProviderPassword::kLogin) {
      if (!note.isEmpty()) note += QLatin1Char('\n');
      note += T(provider->password == TProviderPassword::kAuthorizationCode
                    ? text::kNoticeProviderAuthorizationCode
                    : text::kNoticeProviderAppPassword,
                {domain});
    }
  }
  L_provider->setText(note);
}

void TOptionsDialog::ProbeServers() {
  const std::string domain = AddressDomain(FromQt(E_address->text()));
  // One typed server is enough to run the test without a domain; the message appears when the
  // address gives no domain and both host fields are blank.
  if (domain.empty() && E_POP3->text().trimmed().isEmpty() && E_SMTP->text().trimmed().isEmpty()) {
    prompt_.Ask(LoadText(text::kProbeNoDomain), TMsgKind::kInformation, msgbtn::kOK);
    return;
  }
  const TMailProvider* provider = domain.empty() ? nullptr : FindProvider(domain);
  std::vector<TServerPlace> pop3Guesses, smtpGuesses;
  // A known provider gives exactly one place per protocol; the guesses from the domain name are
  // made for unknown domains.
  if (provider) {
    pop3Guesses = {provider->pop3};
    smtpGuesses = {provider->smtp};
  } else {
    pop3Guesses = GuessPOP3Servers(domain);
    smtpGuesses = GuessSMTPServers(domain);
  }
  TProbeOptions options;
  options.caFile = FromQt(cafile->E_file->text());
  QString report;
  {
    // The hourglass object lives in this inner block, so it is gone before the result is shown in
    // the prompt.
    THourglass hourglass;
    // The dialog takes no input while the test runs; the pump only repaints it.
    setEnabled(false);
    L_provider->setText(T(text::kProbeTesting));
    // The namespace is spelled out because the member function of the same name would otherwise
    // hide the free one.
    const auto pop3 = kestrel::ProbeServers(TProbeProtocol::kPOP3,
                                            Candidates(E_POP3, pop3Security, pop3Guesses), pump_, options);
    const auto smtp = kestrel::ProbeServers(TProbeProtocol::kSMTP,
                                            Candidates(E_SMTP, smtpSecurity, smtpGuesses), pump_, options);
    setEnabled(true);
    // Both tests are finished before Report changes a field. The two Report calls write to
    // different controls, so the order in which they are evaluated does not matter.
    report = T(text::kLabelIncomingServer) + QLatin1Char('\n') + Report(pop3, E_POP3, pop3Security) +
             T(text::kLabelOutgoingServer) + QLatin1Char('\n') + Report(smtp, E_SMTP, smtpSecurity);
    // Looks at the last result of each list, which relies on an answering place being the last one
    // tried. An empty list counts as unanswered.
    const bool none = (pop3.empty() || !pop3.back().answered) && (smtp.empty() || !smtp.back().answered);
    if (none) report += T(text::kProbeNoneAnswered);
  }
  // Replaces the "testing" text in the label with the provider's note.
  ShowProvider(provider, false);
  prompt_.Ask(FromQt(report.trimmed()), TMsgKind::kInformation, msgbtn::kOK);
}

}  // namespace kestrel::ui
