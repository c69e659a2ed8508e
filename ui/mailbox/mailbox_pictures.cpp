/*
 * Loads the icons into a static array on the first call and hands out references that stay good
 * until the program ends.
 */
#include "ui/mailbox/mailbox_pictures.h"

#include <QString>

#include <array>

// Resources of a static library are registered by hand, outside any namespace.
static void InitMailboxPictures() { Q_INIT_RESOURCE(mailbox); }

namespace kestrel::ui {
namespace {

// In the order of TPicture, whose value is the index: a new picture goes in at the same place in
// both.
constexpr std::array kFiles = {
    "mi_read",          "mi_unread",       "mi_sent",        "mi_waitsend",
    "mi_composing",     "mi_highpriority", "mi_lowpriority", "mi_attach",
    "mi_attach_select", "bm_header",       "bm_label",       "box_in",
    "box_out",          "box_trash",       "box_user",       "bm_lock",
};

}  // namespace

const QIcon& MailboxPicture(TPicture picture) {
  static const auto icons = [] {
    // Must come first, as the paths below name registered resources.
    InitMailboxPictures();
    std::array<QIcon, kFiles.size()> loaded;
    for (size_t i = 0; i < kFiles.size(); ++i) {
      loaded[i] = QIcon(QStringLiteral(":/mailbox/pictures/%1.svg").arg(QLatin1String(kFiles[i])));
    }
    return loaded;
  }();
  return icons[static_cast<size_t>(picture)];
}

}  // namespace kestrel::ui
