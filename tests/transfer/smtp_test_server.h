#pragma once
// The real SMTP test server that ctest starts (scripts/test-servers/smtp.sh) and what it
// delivered: its settings from server.env, and each message as <n>.eml with its line in
// envelopes.log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "settings/file_io.h"

namespace kestrel::test {

struct SmtpDelivery {
  std::string mailFrom;
  std::string recipients;  // comma-separated, in RCPT order
  std::string authUser;    // "-" without AUTH
  std::string options;     // the MAIL parameters ("BODY=8BITMIME"), "-" without any
  std::string text;        // as the server stored it
};

class SmtpTestServer {
 public:
  // Reads server.env; false (and the test should skip) when the server is not running.
  bool Load() {
#ifdef KESTREL_SMTP_SERVER_DIR
    std::ifstream env(std::string(KESTREL_SMTP_SERVER_DIR) + "/server.env");
    std::string line;
    while (std::getline(env, line)) {
      size_t eq = line.find('=');
      if (eq != std::string::npos) values_[line.substr(0, eq)] = line.substr(eq + 1);
    }
#endif
    return !values_.empty();
  }

  std::string Value(const std::string& key) const {
    auto found = values_.find(key);
    return found == values_.end() ? std::string() : found->second;
  }
  uint16_t Port() const { return static_cast<uint16_t>(std::stoi(Value("SMTP_PORT"))); }
  uint16_t TlsPort() const { return static_cast<uint16_t>(std::stoi(Value("SMTP_TLS_PORT"))); }
  uint16_t PlainPort() const { return static_cast<uint16_t>(std::stoi(Value("SMTP_PLAIN_PORT"))); }
  // A server that takes 7-bit mail only: no 8BITMIME, BODY= and 8-bit bytes refused.
  uint16_t SevenBitPort() const {
    return static_cast<uint16_t>(std::stoi(Value("SMTP_7BIT_PORT")));
  }
  std::string Ca() const { return Value("SMTP_CA"); }
  std::string MailDir() const { return Value("SMTP_MAIL"); }

  // The messages whose envelope sender is `mailFrom`, in delivery order.
  std::vector<SmtpDelivery> DeliveriesFrom(const std::string& mailFrom) const {
    std::vector<SmtpDelivery> found;
    std::ifstream log(MailDir() + "/envelopes.log");
    std::string line;
    while (std::getline(log, line)) {
      std::istringstream fields(line);
      std::string n;
      SmtpDelivery delivery;
      fields >> n >> delivery.mailFrom >> delivery.recipients >> delivery.authUser >>
          delivery.options;
      if (delivery.mailFrom != mailFrom) continue;
      delivery.text = ReadFileBytes(MailDir() + "/" + n + ".eml", 1u << 30).value_or("");
      found.push_back(std::move(delivery));
    }
    return found;
  }

  // Makes the server answer RCPT TO:<address> with 550 from now on.
  void RejectRecipient(const std::string& address) const {
    AppendFileDurably(MailDir() + "/reject-rcpt", address + "\n");
  }

  // A sender address no other test uses, so that tests running side by side against the
  // one server find their own deliveries.
  static std::string UniqueSender(const std::string& tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->name()) + "-" + tag + "-" + std::to_string(getpid()) + "@example.test";
  }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace kestrel::test
