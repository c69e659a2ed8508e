// The desktop notification of new mail, told to a recorder in the place of the bus.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "resources/text_ids.h"
#include "resources/text_table.h"
#include "transfer/receive_run.h"
#include "ui/progress/new_mail_alert.h"
#include "ui/shared/text_convert.h"

namespace kestrel::ui {
namespace {

// Keeps each notification as a summary and body pair instead of showing it, so the test can
// compare the exact wording. TellNewMail runs twice against one recorder, and the order of the
// pairs is the order of the calls.
class RecordingNotifier final : public TDesktopNotifier {
 public:
  void Notify(const QString& summary, const QString& body) override {
    told.emplace_back(summary, body);
  }
  std::vector<std::pair<QString, QString>> told;
};

TEST(NewMailAlert, NamesTheCountAndTheFirstSender) {
  RecordingNotifier notifier;
  TellNewMail(notifier, {3, FromQt(QStringLiteral(u"张三"))});
  TellNewMail(notifier, {1, ""});
  // A fatal check, because the lines below index both entries.
  ASSERT_EQ(notifier.told.size(), 2u);
  EXPECT_EQ(notifier.told[0].first, QStringLiteral(u"收到 3 封新邮件"));
  EXPECT_EQ(notifier.told[0].second, QStringLiteral(u"第一封来自 张三"));
  EXPECT_EQ(notifier.told[1].first, QStringLiteral(u"收到 1 封新邮件"));
  EXPECT_TRUE(notifier.told[1].second.isEmpty()) << "a sender without a name is left out";
}

}  // namespace
}  // namespace kestrel::ui
